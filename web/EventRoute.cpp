#include "web/EventRoute.h"

#include <httplib.h>

#include <chrono>

#include "platform/Log.h"
#include "platform/ShutdownFlag.h"
#include "web/EventStreams.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
constexpr std::chrono::milliseconds kWakeUp{1000};

// Tells what ended the stream once the library has finished with it.
struct StreamEnd {
    std::shared_ptr<EventHub> hub;
    std::shared_ptr<EventStream> stream;
    // Written and read by the stream's worker only: we ended it ourselves.
    std::shared_ptr<bool> endedByUs = std::make_shared<bool>(false);

    void operator()(bool success) const {
        const bool closed = success || *endedByUs;
        SystemLog(QtDebugMsg, closed ? "SSE connection closed: %1" : "SSE connection dropped: %1",
                  stream->ClientId());
        hub->Close(stream);
    }
};

// One step of the library's chunked-write loop: true asks for another.
// Ending by shutdown returns false, which makes the library close the
// connection at once instead of keeping it for another request.
bool Step(EventHub& hub, EventStream& stream, bool& endedByUs, httplib::DataSink& sink) {
    EventStream::Step step = stream.Next(kWakeUp);
    if (!step.end && app::ShuttingDown()) {
        hub.Shutdown();  // this stream and every other ends now
        step.end = true;
    }
    if (step.end) {
        endedByUs = true;
        return false;
    }
    if (step.text.empty())
        return true;
    return sink.write(step.text.data(), step.text.size());
}
}  // namespace

void ServeEvents(const std::shared_ptr<EventHub>& hub, const httplib::Request& request,
                 httplib::Response& response) {
    if (!Admitted(request, response))
        return;
    if (app::ShuttingDown())
        return AnswerText(response, 503, "Server shutting down");
    const std::string clientId = request.remote_addr + ":" + std::to_string(request.remote_port);
    EventHub::Refusal refusal = EventHub::Refusal::None;
    std::shared_ptr<EventStream> stream = hub->Open(clientId, &refusal);
    if (!stream) {
        return AnswerText(response, 503,
                          refusal == EventHub::Refusal::Full ? "Too many event streams are open"
                                                             : "Server shutting down");
    }
    SystemLog(QtDebugMsg, "SSE connection opened: %1", clientId);
    response.status = 200;
    response.set_header("Cache-Control", "no-cache");
    response.set_header("Connection", "keep-alive");
    StreamEnd end{hub, stream};
    response.set_chunked_content_provider(
        "text/event-stream",
        [hub, stream, endedByUs = end.endedByUs](size_t, httplib::DataSink& sink) {
            return Step(*hub, *stream, *endedByUs, sink);
        },
        end);
}
}  // namespace web
