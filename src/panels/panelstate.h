#pragma once

// Program-wide state of the brightness panels. TForm1 owns the one instance (through
// BrightnessPanels) and hands it to the tabs; later features (the test sweep, the text level
// slider) read and write the same flag. Touched only on the user-interface thread.
struct PanelState
{
    // While true, the channel sliders of "KA", "KB" and "KC" do nothing at all (Part 3.1).
    // Set while a master slider has the focus (Part 3.2) and during the test sweep (Part 6.1).
    bool SuppressChannelSend = false;

    // The one toggle of both "CH ON/OFF" "ALL" buttons, "KA" and "KC" (Part 3.4).
    int OnOffAllCount = 0;
};
