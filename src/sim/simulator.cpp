/*
 * Routes each item a link decodes into the model. Frames are counted and applied, decode errors
 * are only counted. Every outcome is emitted as a Reception tagged with the link's kind.
 */
#include "simulator.h"

namespace sim {

QString receptionText(const Reception &reception)
{
    QString text = protocol::describe(reception.item);
    if (std::holds_alternative<protocol::Frame>(reception.item) &&
        reception.effect == Effect::Ignored)
        text += QStringLiteral("  (ignored)");
    return text;
}

Simulator::Simulator(Model model, QObject *parent) : QObject(parent), m_model(model) {}

void Simulator::attach(SimLink *link)
{
    // setParent gives the simulator ownership, so the link is deleted with it. That is why addLink
    // releases its unique_ptr.
    link->setParent(this);
    m_links.append(link);
    connect(link, &SimLink::decoded, this,
            [this, link](const protocol::Decoded &item) { receive(link, item); });
    connect(link, &SimLink::status, this, &Simulator::linkStatus);
}

void Simulator::receive(const SimLink *link, const protocol::Decoded &item)
{
    Reception reception{link->kind(), item, Effect::Ignored};
    if (const auto *frame = std::get_if<protocol::Frame>(&item)) {
        ++m_frames;
        reception.effect = m_model.apply(*frame);
    } else {
        ++m_errors;
    }
    Q_EMIT received(reception);
}

} // namespace sim

#include "moc_simulator.cpp"
