/*
 * Holds the name tables for the four brightness tabs and the two "CH ON/OFF" panels as static data
 * in an anonymous namespace, reached only through brightnessTabConfig and groupCaption. Each entry
 * is aggregate-initialised, so its values must follow the member order of the structs they fill:
 * caption, width, maximum, sends, rows, group buttons, "ALL_CH", master slider, master level box,
 * "SEND" and the ON/OFF panel. Both lookups index an array by an enum's integer value, so array
 * order must match the enum values.
 */
#include "paneltables.h"

using protocol::LevelWidth;

namespace {

// Lamps are listed 8 down to 1, left to right. OnOffPanel finds lamp n at index 8 - n, so
// reordering these entries would make lamp(n) and checkBox(n) return another lamp's widgets.
const OnOffPanelConfig kaOnOff = {
    "Panel1",
    "Label22",
    "Button4",
    "Button10",
    {{{8, "Panel8", "CheckBox9"},
      {7, "Panel9", "CheckBox10"},
      {6, "Panel10", "CheckBox11"},
      {5, "Panel11", "CheckBox12"},
      {4, "Panel12", "CheckBox13"},
      {3, "Panel13", "CheckBox14"},
      {2, "Panel14", "CheckBox15"},
      {1, "Panel15", "CheckBox16"}}},
};

// Same shape as kaOnOff, for "KC"; its number column must also run 8 down to 1.
const OnOffPanelConfig kcOnOff = {
    "Panel6",
    "Label11",
    "Button12",
    "Button13",
    {{{8, "Panel16", "CheckBox26"},
      {7, "Panel17", "CheckBox27"},
      {6, "Panel18", "CheckBox28"},
      {5, "Panel19", "CheckBox29"},
      {4, "Panel20", "CheckBox30"},
      {3, "Panel21", "CheckBox31"},
      {2, "Panel22", "CheckBox32"},
      {1, "Panel23", "CheckBox33"}}},
};

// Indexed by int(TabId): "KA" 0, "KB" 1, "KC" 2, "KB-PAGE" 3. Each maximum suits its width: 255
// fits one byte, while 999 needs two. Rows are listed channel 1 first. The last two fields are the
// "SEND" button and the ON/OFF panel, so "KB" has a "SEND" but no ON/OFF panel, and "KB-PAGE",
// which also has sends false, has neither.
const BrightnessTabConfig tabs[BrightnessTabCount] = {
    {"KA",
     LevelWidth::OneByte,
     255,
     true,
     {{{1, "CheckBox1", "Label21", "Memo1", "ScrollBar1"},
       {2, "CheckBox2", "Label23", "Memo2", "ScrollBar2"},
       {3, "CheckBox3", "Label24", "Memo3", "ScrollBar3"},
       {4, "CheckBox4", "Label25", "Memo4", "ScrollBar4"},
       {5, "CheckBox5", "Label27", "Memo5", "ScrollBar5"},
       {6, "CheckBox6", "Label29", "Memo6", "ScrollBar6"},
       {7, "CheckBox7", "Label30", "Memo7", "ScrollBar7"},
       {8, "CheckBox8", "Label31", "Memo8", "ScrollBar8"}}},
     {"RadioButton1", "RadioButton2", "RadioButton3"},
     "Button16",
     "ScrollBar18",
     "Memo20",
     "Button8",
     &kaOnOff},

    {"KB",
     LevelWidth::TwoBytes,
     999,
     true,
     {{{1, "CheckBox34", "Label19", "Memo18", "ScrollBar20"},
       {2, "CheckBox35", "Label12", "Memo19", "ScrollBar21"},
       {3, "CheckBox36", "Label13", "Memo21", "ScrollBar22"},
       {4, "CheckBox37", "Label14", "Memo22", "ScrollBar23"},
       {5, "CheckBox38", "Label15", "Memo23", "ScrollBar24"},
       {6, "CheckBox39", "Label16", "Memo24", "ScrollBar25"},
       {7, "CheckBox40", "Label17", "Memo25", "ScrollBar26"},
       {8, "CheckBox41", "Label18", "Memo26", "ScrollBar27"}}},
     {"RadioButton7", "RadioButton8", "RadioButton9"},
     "Button20",
     "ScrollBar19",
     "Memo27",
     "Button14",
     nullptr},

    {"KC",
     LevelWidth::TwoBytes,
     999,
     true,
     {{{1, "CheckBox18", "Label10", "Memo9", "ScrollBar10"},
       {2, "CheckBox19", "Label3", "Memo10", "ScrollBar11"},
       {3, "CheckBox20", "Label4", "Memo11", "ScrollBar12"},
       {4, "CheckBox21", "Label5", "Memo12", "ScrollBar13"},
       {5, "CheckBox22", "Label6", "Memo13", "ScrollBar14"},
       {6, "CheckBox23", "Label7", "Memo14", "ScrollBar15"},
       {7, "CheckBox24", "Label8", "Memo15", "ScrollBar16"},
       {8, "CheckBox25", "Label9", "Memo16", "ScrollBar17"}}},
     {"RadioButton4", "RadioButton5", "RadioButton6"},
     "Button11",
     "ScrollBar9",
     "Memo17",
     "Button9",
     &kcOnOff},

    // This tab sends nothing from its rows; the page download reads their boxes.
    {"KB-PAGE",
     LevelWidth::TwoBytes,
     999,
     false,
     {{{1, "CheckBox42", "Label37", "Memo29", "ScrollBar29"},
       {2, "CheckBox43", "Label26", "Memo30", "ScrollBar30"},
       {3, "CheckBox44", "Label28", "Memo31", "ScrollBar31"},
       {4, "CheckBox45", "Label32", "Memo32", "ScrollBar32"},
       {5, "CheckBox46", "Label33", "Memo33", "ScrollBar33"},
       {6, "CheckBox47", "Label34", "Memo34", "ScrollBar34"},
       {7, "CheckBox48", "Label35", "Memo35", "ScrollBar35"},
       {8, "CheckBox49", "Label36", "Memo36", "ScrollBar36"}}},
     {"RadioButton10", "RadioButton11", "RadioButton12"},
     "Button22",
     "ScrollBar28",
     "Memo37",
     nullptr,
     nullptr},
};

} // namespace

// Gives the radio button caption of a group; Ch4, value 1, gives "CH4_Select".
const char *groupCaption(ChannelGroup group)
{
    static const char *const captions[ChannelGroupCount] = {"CH2_Select", "CH4_Select",
                                                            "CH8_Select"};
    // There is no range check, so group must be one of the three enumerators.
    return captions[int(group)];
}

const BrightnessTabConfig &brightnessTabConfig(TabId tab)
{
    // Likewise, tab must be one of the four TabId values. The reference points at namespace-scope
    // static data and stays valid for the whole run.
    return tabs[int(tab)];
}
