#include "platform/FrameConverter.h"

#include <gst/video/video.h>

#include <algorithm>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {
AVPixelFormat PixelFormat(GstVideoFormat format) {
    switch (format) {
        case GST_VIDEO_FORMAT_I420:
        case GST_VIDEO_FORMAT_YV12:  // the same planes, V before U in memory
            return AV_PIX_FMT_YUV420P;
        case GST_VIDEO_FORMAT_NV12:
            return AV_PIX_FMT_NV12;
        case GST_VIDEO_FORMAT_YUY2:
            return AV_PIX_FMT_YUYV422;
        case GST_VIDEO_FORMAT_BGRx:
            return AV_PIX_FMT_BGR0;
        default:
            return AV_PIX_FMT_NONE;
    }
}

int ColourSpace(GstVideoColorMatrix matrix) {
    switch (matrix) {
        case GST_VIDEO_COLOR_MATRIX_BT709:
            return SWS_CS_ITU709;
        case GST_VIDEO_COLOR_MATRIX_FCC:
            return SWS_CS_FCC;
        case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            return SWS_CS_BT2020;
        default:
            return SWS_CS_ITU601;
    }
}
}  // namespace

FrameConverter::~FrameConverter() {
    sws_freeContext(m_context);
}

bool FrameConverter::Prepare(const Setup& setup) {
    if (m_context && setup == m_setup)
        return true;
    sws_freeContext(m_context);
    // Scaling only when asked for; 1:1 conversions take swscale's unscaled
    // fast paths whatever the flag.
    m_context = sws_getContext(setup.width, setup.height, static_cast<AVPixelFormat>(setup.format),
                               setup.targetWidth, setup.targetHeight, AV_PIX_FMT_BGR0, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!m_context)
        return false;
    if (setup.colourSpace >= 0)
        sws_setColorspaceDetails(m_context, sws_getCoefficients(setup.colourSpace), setup.fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    m_setup = setup;
    return true;
}

QImage& FrameConverter::FreeImage(QSize size) {
    for (QImage& image : m_pool)
        if (image.size() == size && image.isDetached())
            return image;
    // None free: a new picture takes a slot; whoever holds the old one
    // keeps it alive on its own reference.
    size_t slot = 0;
    while (slot + 1 < m_pool.size() && !m_pool[slot].isNull() && m_pool[slot].size() == size)
        ++slot;
    if (!m_pool[slot].isNull() && m_pool[slot].size() == size) {
        std::rotate(m_pool.begin(), m_pool.begin() + 1, m_pool.end());
        slot = m_pool.size() - 1;
    }
    m_pool[slot] = QImage(size, QImage::Format_RGB32);
    return m_pool[slot];
}

QImage FrameConverter::Convert(const GstVideoFrame& frame, QSize target) {
    const GstVideoInfo& info = frame.info;
    const AVPixelFormat format = PixelFormat(GST_VIDEO_INFO_FORMAT(&info));
    Setup setup;
    setup.width = GST_VIDEO_INFO_WIDTH(&info);
    setup.height = GST_VIDEO_INFO_HEIGHT(&info);
    setup.format = format;
    if (format == AV_PIX_FMT_NONE || setup.width <= 0 || setup.height <= 0)
        return QImage();
    if (target.isEmpty())
        target = QSize(setup.width, setup.height);
    setup.targetWidth = target.width();
    setup.targetHeight = target.height();
    if (format != AV_PIX_FMT_BGR0) {
        setup.colourSpace = ColourSpace(info.colorimetry.matrix);
        setup.fullRange = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0;
    }
    if (!Prepare(setup))
        return QImage();

    const uint8_t* planes[4] = {};
    int strides[4] = {};
    if (format == AV_PIX_FMT_YUV420P) {
        // By component, so that YV12's swapped planes land right.
        for (int c = 0; c < 3; ++c) {
            planes[c] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
            strides[c] = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
        }
    } else {
        for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame) && p < 4; ++p) {
            planes[p] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
            strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
        }
    }
    QImage& image = FreeImage(target);
    if (image.isNull())
        return QImage();  // out of memory
    // Only the pool refers to the image here: bits() writes in place.
    uint8_t* out[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_context, planes, strides, 0, setup.height, out, outStrides) != target.height())
        return QImage();
    return image;
}
