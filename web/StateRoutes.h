#pragma once
// The two routes that read the program's state through the main window:
// "/status" (one screen's playback) and "/config" (triggers, active scripts,
// screens). Both wait on a pool worker until the main thread has answered;
// once the program is ending they answer 503 instead.

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {
// Any worker.
void ServeStatus(const httplib::Request& request, httplib::Response& response);
void ServeConfig(const httplib::Request& request, httplib::Response& response);

// The screen a status request names: its "screen" parameter as a decimal
// number; 0 when it does not parse or is not below `screenCount`. A negative
// number is passed on (the answer then carries "midi_clock" only).
int StatusScreen(const char* parameter, int screenCount);
}  // namespace web
