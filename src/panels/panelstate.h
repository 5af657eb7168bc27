#pragma once

// Program-wide state of the brightness panels. TForm1 owns the one instance (through
// BrightnessPanels) and hands it to the tabs; later features (the test sweep, the text level
// slider) read and write the same flag. Touched only on the user-interface thread.
struct PanelState
{
    // While true, the channel sliders of "KA", "KB" and "KC" do nothing at all.
    // Set while a master slider has the focus and during the test sweep.
    bool SuppressChannelSend = false;

    // The one toggle of both "CH ON/OFF" "ALL" buttons, "KA" and "KC".
    int OnOffAllCount = 0;
};
