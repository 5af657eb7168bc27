#pragma once

#include <QRect>

// Geometry of a brightness tab page (501 x 433 with the tab bar, so about 495 x 405 inside).
// One place for the numbers, so the four tabs line up exactly.
namespace PanelLayout {

// Group radio buttons along the top, "ALL_CH" under them.
constexpr int GroupLeft = 10;
constexpr int GroupTop = 8;
constexpr int GroupPitch = 96;
constexpr QRect groupButton(int index)
{
    return {GroupLeft + index * GroupPitch, GroupTop, 92, 20};
}
constexpr QRect AllChButton{GroupLeft, 34, 86, 24};

// Channel rows: 1-4 in the left column, 5-8 in the right one.
constexpr int RowsTop = 68;
constexpr int RowPitch = 54;
constexpr int RowWidth = 180;
constexpr int RowHeight = 44;
constexpr int ColumnLeft[2] = {10, 200};
constexpr QRect row(int channel) // channel 1..8
{
    return {ColumnLeft[(channel - 1) / 4], RowsTop + ((channel - 1) % 4) * RowPitch, RowWidth,
            RowHeight};
}

// Inside a row: check box, caption and level box on one line, the slider under them.
constexpr QRect RowCheckBox{0, 2, 18, 18};
constexpr QRect RowCaption{22, 1, 60, 20};
constexpr QRect RowLevelBox{130, 0, 46, 22};
constexpr QRect RowSlider{0, 26, 176, 17};

// Master column at the right: level box, vertical slider, "SEND".
constexpr QRect MasterLevelBox{404, 8, 52, 22};
constexpr QRect MasterSlider{420, 36, 20, 204};
constexpr QRect SendButton{390, 246, 80, 28};

// What the rows and the master take; below it the "CH ON/OFF" panel of "KA" and "KC",
// or the page panel of "KB-PAGE".
constexpr int PageWidth = 495;
constexpr int RowsAreaHeight = 282;
constexpr QRect BottomPanel{6, 286, 483, 112};

// Inside the "CH ON/OFF" panel: caption, eight lamps with a check box under each, buttons.
constexpr QRect OnOffCaption{10, 6, 120, 18};
constexpr int LampLeft = 14;
constexpr int LampPitch = 44;
constexpr QRect lamp(int index) // index 0 is lamp "8", at the left
{
    return {LampLeft + index * LampPitch, 32, 36, 30};
}
constexpr QRect lampCheckBox(int index)
{
    return {LampLeft + index * LampPitch + 10, 70, 18, 18};
}
constexpr QRect OnOffAllButton{378, 30, 90, 28};
constexpr QRect OnOffSendButton{378, 66, 90, 28};

} // namespace PanelLayout
