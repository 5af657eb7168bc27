/*
 * Keeps a simulated controller's state and updates it from decoded frames. apply() dispatches each
 * frame by command to a field update or a helper, and emits changed() only when some field really
 * changed. Selection state carries between frames. A ChannelSelect mask picks the channels a later
 * single level sets, a PageSelect arms the next level list to fill that page, and a ParamSelect
 * picks the parameter a later ParamData write fills. Free functions name the models, give their
 * full scale and turn parameter bytes into readable text.
 */
#include "controllermodel.h"

#include <QStringList>

#include <algorithm>

using namespace protocol;

namespace sim {

namespace {

// Sets `field` and tells whether that changed it.
template <typename T> bool update(T &field, const T &value)
{
    // Comparing first lets callers tell a repeat from a change, so a repeated frame reports
    // Unchanged and emits nothing.
    if (field == value)
        return false;
    field = value;
    return true;
}

Effect effectOf(bool changed)
{
    return changed ? Effect::Changed : Effect::Unchanged;
}

} // namespace

QString modelName(Model model)
{
    switch (model) {
    case Model::KA:
        return QStringLiteral("KA");
    case Model::KB:
        return QStringLiteral("KB");
    case Model::KC:
        return QStringLiteral("KC");
    }
    return {};
}

int fullScale(Model model)
{
    return model == Model::KA ? 255 : 999;
}

std::optional<Model> modelFromName(const QString &name)
{
    // The match ignores case, so "kb" gives KB; an unknown name gives nullopt.
    for (Model model : {Model::KA, Model::KB, Model::KC}) {
        if (name.compare(modelName(model), Qt::CaseInsensitive) == 0)
            return model;
    }
    return std::nullopt;
}

ControllerModel::ControllerModel(Model model, QObject *parent) : QObject(parent), m_model(model)
{
    // Each parameter starts as zero bytes of its own value width, so paramValue returns a value of
    // the right size before any write.
    for (int i = 0; i < NetParamCount; ++i)
        m_params[std::size_t(i)] = QByteArray(netParamInfo(NetParam(i)).valueBytes, '\0');
}

int ControllerModel::level(int channel) const
{
    // Channel 1 is index 0; at() throws for a channel outside 1..8.
    return m_levels.at(std::size_t(channel - 1));
}

bool ControllerModel::isOn(int channel) const
{
    return m_onOffMask & channelBit(channel);
}

double ControllerModel::brightness(int channel) const
{
    if (!isOn(channel))
        return 0.0;
    // For a KB at level 1500, 1500/999 clamps to 1.0; at level 500 it gives about 0.5.
    return std::clamp(double(level(channel)) / fullScale(m_model), 0.0, 1.0);
}

ChannelLevels ControllerModel::pageLevels(int page) const
{
    return m_pages.at(std::size_t(page - 1));
}

QByteArray ControllerModel::paramValue(NetParam param) const
{
    return m_params.at(std::size_t(param));
}

Effect ControllerModel::apply(const Frame &frame)
{
    Effect effect = Effect::Unchanged;
    switch (frame.command) {
    case Command::ChannelSelect:
        effect = effectOf(update(m_selectedMask, frame.mask()));
        break;
    case Command::BrightValue:
        effect = frame.isLevelList() ? applyLevelList(frame) : applyLevel(frame);
        break;
    case Command::OnOffSelect:
        effect = effectOf(update(m_onOffMask, frame.mask()));
        break;
    case Command::PageOn:
        effect = effectOf(update(m_pageMode, true));
        break;
    case Command::PageCount:
        effect = effectOf(update(m_pageCount, frame.pages()));
        break;
    case Command::PageSelect:
        effect = applyPageSelect(frame.page());
        break;
    case Command::ParamSelect:
        effect = effectOf(update(m_selectedParam, frame.paramIndex()));
        break;
    case Command::ParamData:
        effect = frame.isReadRequest() ? Effect::Unchanged : applyParamData(frame);
        break;
    case Command::TextLevel:
        effect = effectOf(update(m_textLevel, frame.textLevel()));
        break;
    case Command::ComForm:
        break;
    }
    // Ignored and Unchanged frames emit nothing.
    if (effect == Effect::Changed)
        Q_EMIT changed();
    return effect;
}

bool ControllerModel::takesWidth(LevelWidth width) const
{
    // True only when model and width agree: KA takes one-byte levels, while KB and KC take
    // two-byte ones.
    return (m_model == Model::KA) == (width == LevelWidth::OneByte);
}

Effect ControllerModel::applyLevel(const Frame &frame)
{
    if (!takesWidth(frame.levelWidth()))
        return Effect::Ignored;
    bool changed = false;
    // Every selected channel takes the same level; with the initial mask of 0, nothing changes.
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        if (m_selectedMask & channelBit(channel))
            changed |= update(m_levels[std::size_t(channel - 1)], frame.level());
    }
    return effectOf(changed);
}

Effect ControllerModel::applyLevelList(const Frame &frame)
{
    if (!takesWidth(LevelWidth::TwoBytes))
        return Effect::Ignored;
    // The target is chosen before disarming, so the first list after a PageSelect fills that page
    // and the next list goes to the live levels again.
    ChannelLevels &target = m_awaitingValues ? m_pages[std::size_t(m_selectedPage - 1)] : m_levels;
    // Disarming counts as a change, so a page list that matches the stored values still reports
    // Changed.
    bool changed = update(m_awaitingValues, false);
    const QVector<int> levels = frame.levels();
    for (int i = 0; i < levels.size(); ++i)
        changed |= update(target[std::size_t(i)], levels.at(i));
    return effectOf(changed);
}

Effect ControllerModel::applyPageSelect(int page)
{
    // An out-of-range page leaves the selection and the arming untouched.
    if (page < 1 || page > PageSlots)
        return Effect::Ignored;
    const bool pageChanged = update(m_selectedPage, page);
    // Both updates run before the ||, so a repeat of the same page still re-arms.
    const bool armed = update(m_awaitingValues, true);
    return effectOf(pageChanged || armed);
}

Effect ControllerModel::applyParamData(const Frame &frame)
{
    // Before any ParamSelect the index is -1, so the write is dropped.
    if (m_selectedParam < 0 || m_selectedParam >= NetParamCount)
        return Effect::Ignored;
    const auto param = NetParam(m_selectedParam);
    const QByteArray value = frame.value();
    // A value of the wrong width is dropped whole rather than padded or cut.
    if (value.size() != netParamInfo(param).valueBytes)
        return Effect::Ignored;
    return effectOf(update(m_params[std::size_t(param)], value));
}

QString paramValueText(NetParam param, const QByteArray &value)
{
    const auto byte = [&value](int i) { return int(quint8(value.at(i))); };
    switch (param) {
    case NetParam::ServerPort:
    case NetParam::ClientPort:
        // Ports are two bytes, high byte first, so the bytes 0xC3 0x50 give 50000.
        return QString::number(byte(0) << 8 | byte(1));
    case NetParam::Mac: {
        QStringList parts;
        for (int i = 0; i < value.size(); ++i)
            parts.append(QString::number(byte(i), 16).toUpper().rightJustified(2, '0'));
        return parts.join(':');
    }
    // Other parameters read as decimal bytes joined by dots, the way an address is written.
    default: {
        QStringList parts;
        for (int i = 0; i < value.size(); ++i)
            parts.append(QString::number(byte(i)));
        return parts.join('.');
    }
    }
}

} // namespace sim

#include "moc_controllermodel.cpp"
