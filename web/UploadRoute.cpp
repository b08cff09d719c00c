#include "web/UploadRoute.h"

#include <httplib.h>

#include "platform/ShutdownFlag.h"
#include "web/UploadReceiver.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
// Reads a body the route will not use and drops it, so that the client
// gets the reply instead of a connection cut while it sends; no more than
// the size limit (the library enforces it only for a body with a length).
// The status already set stays.
void DropBody(const httplib::Request& request, httplib::Response& response,
              const httplib::ContentReader& reader) {
    const int status = response.status;
    uint64_t dropped = 0;
    const auto drop = [&dropped](const char*, size_t size) {
        dropped += size;
        return dropped <= UploadReceiver::kLargestBody;
    };
    if (request.is_multipart_form_data())
        reader([](const httplib::MultipartFormData&) { return true; }, drop);
    else
        reader(drop);
    response.status = status;
}
}  // namespace

void ServeUpload(const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader& reader) {
    ServeUpload(request, response, reader, CurrentUploadFolders());
}

void ServeUpload(const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader& reader, const UploadFolders& folders) {
    if (!Admitted(request, response))
        return DropBody(request, response, reader);
    if (!request.is_multipart_form_data()) {
        DropBody(request, response, reader);
        return AnswerText(response, 400, "Expected multipart/form-data");
    }
    UploadReceiver receiver(folders, [] { return app::ShuttingDown(); });
    const bool read = reader(
        [&receiver](const httplib::MultipartFormData& part) {
            return receiver.OnPart(part.filename);
        },
        [&receiver](const char* data, size_t size) { return receiver.OnData(data, size); });
    const UploadReply reply = receiver.Finish(read, response.status);
    AnswerText(response, reply.status, reply.text);
}
}  // namespace web
