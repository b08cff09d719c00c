#pragma once
// POST "/Command": a JSON object whose "verb" says what to do, answered
// "Command success" (text/plain) unless it fails. The verbs act through the
// same owners as the text commands: the trigger and screen verbs go to the
// main window's tables (ui/MainCalls.h) and wait for their answer; the
// others use the stations' own operations and thread messages
// (playback/PlayStation.h), the station taken from the station table for
// this one request.
//
// The body must be declared "application/json" (415 otherwise): a page on
// another site cannot send that type without asking first, and nothing here
// answers such a question.

#include <QByteArray>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {
// The status and text/plain answer of one command.
struct CommandAnswer {
    int status = 200;
    std::string text = "Command success";
};

// Any worker: carries out the command of `body` (a body that is not a JSON
// object counts as an empty one, whose verb is empty) and says how it went.
CommandAnswer RunCommand(const QByteArray& body);

// Any worker: the route, after the access check and the content type.
void ServeCommand(const httplib::Request& request, httplib::Response& response);
}  // namespace web
