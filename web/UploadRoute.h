#pragma once
// "/FileUpload": the browser's multipart form POST of one file (the field
// "file"), streamed chunk by chunk into the folder its suffix chooses
// (web/UploadReceiver.h). The reply is decided by the request itself, at
// its end, and written directly: nothing is left for the error handler.

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace web {
struct UploadFolders;

// Any worker: stores into the folders of the program's settings.
void ServeUpload(const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader& reader);
// The same into the folders given.
void ServeUpload(const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader& reader, const UploadFolders& folders);
}  // namespace web
