#pragma once

// The per-instance names, masks and level widths of the brightness panel families.
// The classes are written once; these tables make the instances.

#include "frames.h"

#include <array>

// One channel row: check box, caption label, level box and slider.
struct ChannelRowConfig
{
    int channel; // 1..8, also the caption "CH_0n"
    const char *checkBox;
    const char *caption;
    const char *levelBox;
    const char *slider;
};

// One lamp of a "CH ON/OFF" panel with the check box under it.
struct OnOffLampConfig
{
    int number; // the lamp's caption, "8" .. "1"
    const char *lamp;
    const char *checkBox; // lamp n's bit in OnOffSelect is channelBit(n)
};

struct OnOffPanelConfig
{
    const char *panel;
    const char *captionLabel; // "CH ON/OFF"
    const char *allButton;
    const char *sendButton;
    std::array<OnOffLampConfig, 8> lamps; // left to right as they stand: "8" first
};

// The three channel groups of a tab, in the order their radio buttons stand.
enum class ChannelGroup
{
    Ch2 = 0,
    Ch4 = 1,
    Ch8 = 2
};
constexpr int ChannelGroupCount = 3;
constexpr int groupRowCount(ChannelGroup group)
{
    return group == ChannelGroup::Ch2 ? 2 : group == ChannelGroup::Ch4 ? 4 : 8;
}
const char *groupCaption(ChannelGroup group); // "CH2_Select" ...

struct BrightnessTabConfig
{
    const char *caption; // tab caption, also the prefix of accessible names
    protocol::LevelWidth width;
    int maximum; // channel and master slider maximum
    bool sends;  // false on "KB-PAGE": its sliders only edit the boxes
    std::array<ChannelRowConfig, 8> rows;
    std::array<const char *, ChannelGroupCount> groupButtons; // CH2, CH4, CH8
    const char *allChButton;
    const char *masterSlider;
    const char *masterLevelBox;
    const char *sendButton;        // nullptr: the tab has no multi-channel "SEND"
    const OnOffPanelConfig *onOff; // nullptr: the tab has no "CH ON/OFF" panel
};

constexpr int ChannelCount = 8;
constexpr int BrightnessTabCount = 4;
enum class TabId
{
    KA = 0,
    KB = 1,
    KC = 2,
    KBPage = 3
};

// The tables of the four tabs, in tab order: "KA", "KB", "KC", "KB-PAGE".
const BrightnessTabConfig &brightnessTabConfig(TabId tab);
