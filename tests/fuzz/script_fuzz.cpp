// Fuzz target for scripts: the bytes are loaded as a script file and the
// script is then run to completion (within a step budget) by the real
// interpreter on a host that answers synchronously. Waits are satisfied with
// their own event, sleeps end at once, and commands are accepted when they
// start with a lower-case letter so both command outcomes are exercised.
#include <cstddef>
#include <cstdint>

#include "platform/SystemThread.h"
#include "script/ScriptRunner.h"

namespace {
class FuzzHost : public ScriptHost {
  public:
    int EngineNumber() const override { return 1; }
    void RequestStep() override { stepPending = true; }
    uint32_t PulseInterval() const override { return pulse; }
    void ChangePulseInterval(uint32_t ms) override { pulse = ms; }
    bool ExecuteCommand(const QString&, const QString& text) override {
        QString t = text.trimmed();
        return !t.isEmpty() && t.at(0).isLower();
    }
    void ScriptStarted() override {}
    void ScriptStopped() override {}

    bool stepPending = false;
    uint32_t pulse = kInfinite;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost host;
    ScriptRunner runner(host);
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    LoadedScript loaded;
    loaded.name = QStringLiteral("FUZZ");
    // Load through the file parser's byte path, then hand the lines over the
    // way the editor does, so both loaders see the input.
    scriptload::ParseBytes(bytes, loaded, [](const QString&, int, const QString&) {});
    QStringList lines = scriptload::SplitScriptText(QString::fromUtf8(bytes));
    runner.LoadLines(lines, QStringLiteral("FUZZ"), false);
    for (int budget = 0; budget < 4000 && runner.Loaded(); ++budget) {
        if (host.stepPending) {
            host.stepPending = false;
            runner.Step();
        } else if (runner.WaitKind() != scriptevent::None) {
            int kind = runner.WaitKind();
            int value = runner.WaitValue();
            runner.Event(kind, value ^ 1);  // not the awaited one: ignored
            runner.Event(kind, value);
        } else if (host.pulse != kInfinite) {
            runner.Pulse();
        } else {
            break;  // SLEEP -1: never resumes
        }
    }
    runner.Stop();
    return 0;
}
