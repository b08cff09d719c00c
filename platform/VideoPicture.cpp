/*
 * Holds a mapped decoder frame and its size, and unmaps and frees the frame when destroyed.
 */
#include "platform/VideoPicture.h"

#include <gst/video/video.h>

std::shared_ptr<const VideoPicture> VideoPicture::Adopt(GstVideoFrame* mapped) {
    return std::shared_ptr<const VideoPicture>(new VideoPicture(mapped));
}

VideoPicture::VideoPicture(GstVideoFrame* mapped)
    : m_frame(mapped), m_size(GST_VIDEO_FRAME_WIDTH(mapped), GST_VIDEO_FRAME_HEIGHT(mapped)) {}

VideoPicture::~VideoPicture() {
    gst_video_frame_unmap(m_frame);  // also drops the buffer reference
    delete m_frame;
}
