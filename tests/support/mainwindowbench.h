#pragma once

#include "formdriver.h"
#include "sessionbench.h"
#include "tform1.h"

#include <memory>

// The real main window on a session bench: message boxes and pauses are recorded,
// datagrams go to loopback receivers, the UDP local port is a free one.
class MainWindowBench : public SessionBench
{
public:
    explicit MainWindowBench(const QStringList &receiverAddresses = {QStringLiteral("127.0.0.1")},
                             MessageSink *sink = nullptr);
    ~MainWindowBench() override;

    TForm1 &form() { return *m_form; }

    // A control of a part the window makes when first needed (a tab not shown yet, the test
    // controls) is made for the test that reaches it by name.
    template <typename Widget> Widget *find(const QString &name)
    {
        if (!m_form->findChild<Widget *>(name))
            m_form->buildDeferredParts();
        return control<Widget>(m_form.get(), name);
    }
    void click(const QString &name);
    void type(const QString &editName, const QString &text);

    void addTarget(const QString &text);
    // Ethenet mode, CONNECT, the given entries, "IP ALL" as asked.
    void connectUdp(const QStringList &entries = {}, bool ipAll = true);
    // RS232 mode, the pty's slave as port, CONNECT.
    void connectSerial(const PtyPair &pty);

private:
    std::unique_ptr<TForm1> m_form;
};
