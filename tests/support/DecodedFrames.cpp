/*
 * Decodes the first `count` frames of a video file into I420 pictures through a GStreamer pipeline
 * ending in an app sink. It returns whatever frames it got; on a framework, pipeline or timeout
 * failure it writes a message to `error` when one is given.
 */
#include "DecodedFrames.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "platform/AudioDevices.h"
#include "platform/VideoPicture.h"

namespace clips {

std::vector<std::shared_ptr<const VideoPicture>> DecodeFrames(const QString& path, int count,
                                                              QString* error) {
    std::vector<std::shared_ptr<const VideoPicture>> pictures;
    QString ignored;
    // With no caller string, messages go to a local so later writes need no null check.
    QString* err = error ? error : &ignored;
    if (!InitMediaFramework(err))
        return pictures;
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=src ! decodebin ! appsink name=sink sync=false max-buffers=2 "
        "caps=video/x-raw,format=I420",
        &parseError);
    if (!pipeline) {
        *err = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
        g_clear_error(&parseError);
        return pictures;
    }
    // A pipeline can be returned with a recoverable error still set, so it is freed here too.
    g_clear_error(&parseError);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(source, "location", path.toUtf8().constData(), nullptr);
    gst_object_unref(source);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (static_cast<int>(pictures.size()) < count) {
        // A null sample means ten seconds passed or the stream ended; asking for 5 frames and
        // getting 3 reports "gave 3 of 5".
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
        if (!sample) {
            *err =
                QStringLiteral("%1 gave %2 of %3 frames").arg(path).arg(pictures.size()).arg(count);
            break;
        }
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
            GstBuffer* copy = gst_buffer_copy_deep(buffer);  // keeps the planes' layout
            auto* frame = new GstVideoFrame;
            if (gst_video_frame_map(frame, &info, copy, GST_MAP_READ))
                pictures.push_back(VideoPicture::Adopt(frame));  // the frame holds the copy
            else
                delete frame;
            // Mapping took its own reference on the copy, so this drops only ours.
            gst_buffer_unref(copy);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return pictures;
}

}  // namespace clips
