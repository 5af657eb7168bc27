#pragma once

// The state of one simulated K-Series controller, changed by the frames it receives.
// No widgets: a window or a headless runner follows it through changed().

#include "framedecoder.h"
#include "frames.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

namespace sim {

Q_NAMESPACE

enum class Model
{
    KA, // levels one byte, 0-255
    KB, // levels two bytes, low byte first, 0-999; page programs
    KC, // as KB
};
Q_ENUM_NS(Model)

QString modelName(Model model); // "KA", "KB", "KC"
int fullScale(Model model);     // the level of a fully lit channel: KA 255, KB and KC 999
std::optional<Model> modelFromName(const QString &name);

constexpr int ChannelCount = 8;
constexpr int PageSlots = 4;
using ChannelLevels = std::array<int, ChannelCount>; // CH1 first

// What a frame did to the model.
enum class Effect
{
    Changed,   // state differs afterwards
    Unchanged, // understood, nothing to change (a read request, a repeat, ComForm)
    Ignored,   // not for this model or state; nothing changed
};
Q_ENUM_NS(Effect)

class ControllerModel : public QObject
{
    Q_OBJECT
public:
    explicit ControllerModel(Model model, QObject *parent = nullptr);

    Model model() const { return m_model; }

    // Channels are numbered 1..8. Levels are kept as received, so a two-byte level may
    // exceed 999; how to show that is the viewer's choice.
    int level(int channel) const;
    bool isOn(int channel) const;
    // How brightly the channel shines: 0 when off, else its level over the model's full
    // scale, at most 1.
    double brightness(int channel) const;
    ChannelLevels levels() const { return m_levels; }
    quint8 selectedMask() const { return m_selectedMask; }
    quint8 onOffMask() const { return m_onOffMask; }

    bool pageMode() const { return m_pageMode; }
    int pageCount() const { return m_pageCount; }
    int selectedPage() const { return m_selectedPage; }          // 0 until a PageSelect
    bool awaitingPageValues() const { return m_awaitingValues; } // next level list is a page's
    ChannelLevels pageLevels(int page) const;                    // page 1..4

    int selectedParam() const { return m_selectedParam; } // index as received, -1 until selected
    QByteArray paramValue(protocol::NetParam param) const;

    int textLevel() const { return m_textLevel; } // last TextLevel value, -1 until one arrives

    // Frames act in the order they arrive:
    // - ChannelSelect keeps its mask; a single-level BrightValue then sets those channels.
    // - A level list sets CH1, CH2 ... in turn; the first list after a PageSelect is that
    //   page's values instead. A list shorter than eight leaves the other channels alone.
    // - Levels must come in the model's width (KA one byte, KB and KC two), or are ignored.
    // - OnOffSelect sets the on/off mask; PageOn, PageCount and PageSelect the page state.
    // - ParamSelect then a ParamData write of the parameter's width sets that parameter.
    // - Read requests and ComForm change nothing. The model never answers.
    Effect apply(const protocol::Frame &frame);

Q_SIGNALS:
    void changed();

private:
    Effect applyLevel(const protocol::Frame &frame);
    Effect applyLevelList(const protocol::Frame &frame);
    Effect applyPageSelect(int page);
    Effect applyParamData(const protocol::Frame &frame);
    bool takesWidth(protocol::LevelWidth width) const;

    Model m_model;
    ChannelLevels m_levels{};
    quint8 m_selectedMask = 0x00;
    quint8 m_onOffMask = 0xFF; // channels start switched on
    bool m_pageMode = false;
    int m_pageCount = 0;
    int m_selectedPage = 0;
    bool m_awaitingValues = false;
    std::array<ChannelLevels, PageSlots> m_pages{};
    int m_selectedParam = -1;
    std::array<QByteArray, protocol::NetParamCount> m_params;
    int m_textLevel = -1;
};

// A parameter value as a person reads it: "192.168.0.230", "50000", "AA:BB:CC:DD:EE:0F".
QString paramValueText(protocol::NetParam param, const QByteArray &value);

} // namespace sim
