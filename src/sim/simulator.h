#pragma once

#include "controllermodel.h"
#include "framedecoder.h"
#include "simlink.h"

#include <QList>
#include <QObject>
#include <memory>

namespace sim {

// One frame or decode error as it came in, and what it did to the model.
struct Reception
{
    QString link; // the link's kind(): "UDP", "PTY" ...
    protocol::Decoded item;
    Effect effect = Effect::Ignored; // a decode error changes nothing
};

// describe() of the item; a frame the model did not take is marked "  (ignored)", e.g. a
// one-byte level on a KB. Both faces print it, so a script reading the headless output
// knows what the window's log shows.
QString receptionText(const Reception &reception);

// A simulated controller: the model and the links that feed it. Frames act on the model in
// the order each link received them. Faces (window, headless printer) follow received().
class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(Model model, QObject *parent = nullptr);

    ControllerModel &model() { return m_model; }
    const ControllerModel &model() const { return m_model; }

    // Takes the link over; what it decodes drives the model from now on. The caller starts
    // it, so that a failure to bind or open is the caller's to report.
    template <typename Link> Link &addLink(std::unique_ptr<Link> link)
    {
        Link &added = *link.release();
        attach(&added);
        return added;
    }
    const QList<SimLink *> &links() const { return m_links; }

    // Link news for whichever face is shown: bound, connected, lost.
    void announce(const QString &text) { Q_EMIT linkStatus(text); }

    qint64 frameCount() const { return m_frames; }
    qint64 errorCount() const { return m_errors; }

Q_SIGNALS:
    void received(const sim::Reception &reception);
    void linkStatus(const QString &text);

private:
    void attach(SimLink *link);
    void receive(const SimLink *link, const protocol::Decoded &item);

    ControllerModel m_model;
    QList<SimLink *> m_links;
    qint64 m_frames = 0;
    qint64 m_errors = 0;
};

} // namespace sim
