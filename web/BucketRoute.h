#pragma once
// GET "/bucket": the lists the browser client fills its choices from, by
// the query parameter "index": "audioList", "fontList", "scriptFile" (the
// text of the script "name"), "scriptList", "videoList", "imageList";
// anything else {"files":[]}. See web/BucketLists.h for what each holds.

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {
// Any worker.
void ServeBucket(const httplib::Request& request, httplib::Response& response);
}  // namespace web
