#include "platform/FrameConverter.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {
// swscale's vector code converts rows in blocks of up to this many pixels
// and may write the rest of a block past a row's end.
constexpr int kRowBlock = 16;
int RoundUp(int pixels) {
    return (pixels + kRowBlock - 1) / kRowBlock * kRowBlock;
}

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
    for (Context& c : m_contexts) sws_freeContext(c.context);
}

SwsContext* FrameConverter::ContextFor(const Setup& setup) {
    for (size_t i = 0; i < m_contexts.size(); ++i) {
        if (m_contexts[i].setup == setup) {
            std::rotate(m_contexts.begin(), m_contexts.begin() + static_cast<ptrdiff_t>(i),
                        m_contexts.begin() + static_cast<ptrdiff_t>(i) + 1);
            return m_contexts.front().context;
        }
    }
    // Scaling only when asked for; 1:1 conversions take swscale's unscaled
    // fast paths whatever the flag. BGRA: every pixel gets alpha 255.
    SwsContext* context = sws_getContext(
        setup.width, setup.height, static_cast<AVPixelFormat>(setup.format), setup.targetWidth,
        setup.targetHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    if (setup.colourSpace >= 0)
        sws_setColorspaceDetails(context, sws_getCoefficients(setup.colourSpace), setup.fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    if (m_contexts.size() == kContexts) {
        sws_freeContext(m_contexts.back().context);
        m_contexts.pop_back();
    }
    m_contexts.insert(m_contexts.begin(), Context{setup, context});
    return context;
}

QImage& FrameConverter::FreeImage(QSize size) {
    for (QImage& image : m_pool)
        if (image.size() == size && image.isDetached())
            return image;
    // None free: a new picture takes an empty slot or one of another size,
    // else the oldest; whoever holds the old picture keeps it alive.
    auto slot = std::find_if(m_pool.begin(), m_pool.end(),
                             [&](const QImage& image) { return image.size() != size; });
    if (slot == m_pool.end()) {
        std::rotate(m_pool.begin(), m_pool.begin() + 1, m_pool.end());
        slot = m_pool.end() - 1;
    }
    // The converter's vector code may write a few pixels past the end of a
    // row (never past a multiple of kRowBlock): rows are padded so those
    // writes land in memory of the picture's own.
    const qsizetype stride = (RoundUp(size.width()) + kRowBlock) * 4;
    auto* data = static_cast<uchar*>(std::malloc(static_cast<size_t>(stride) * size.height()));
    *slot = data ? QImage(data, size.width(), size.height(), stride, QImage::Format_RGB32,
                          &std::free, data)
                 : QImage();
    return *slot;
}

bool FrameConverter::Scale(const GstVideoFrame& frame, QSize target, uchar* out, qsizetype stride) {
    const GstVideoInfo& info = frame.info;
    const AVPixelFormat format = PixelFormat(GST_VIDEO_INFO_FORMAT(&info));
    Setup setup;
    setup.width = GST_VIDEO_INFO_WIDTH(&info);
    setup.height = GST_VIDEO_INFO_HEIGHT(&info);
    setup.format = format;
    setup.targetWidth = target.width();
    setup.targetHeight = target.height();
    if (format == AV_PIX_FMT_NONE || setup.width <= 0 || setup.height <= 0 || target.isEmpty())
        return false;
    if (format != AV_PIX_FMT_BGR0) {
        setup.colourSpace = ColourSpace(info.colorimetry.matrix);
        setup.fullRange = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0;
    }
    SwsContext* context = ContextFor(setup);
    if (!context)
        return false;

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
    uint8_t* outPlanes[4] = {out, nullptr, nullptr, nullptr};
    const int outStrides[4] = {static_cast<int>(stride), 0, 0, 0};
    return sws_scale(context, planes, strides, 0, setup.height, outPlanes, outStrides) ==
           target.height();
}

QImage FrameConverter::Convert(const GstVideoFrame& frame, QSize target) {
    if (target.isEmpty())
        target = QSize(GST_VIDEO_INFO_WIDTH(&frame.info), GST_VIDEO_INFO_HEIGHT(&frame.info));
    if (target.isEmpty() || PixelFormat(GST_VIDEO_INFO_FORMAT(&frame.info)) == AV_PIX_FMT_NONE)
        return QImage();
    QImage& image = FreeImage(target);
    if (image.isNull())
        return QImage();  // out of memory
    // Only the pool refers to the image here: bits() writes in place.
    if (!Scale(frame, target, image.bits(), image.bytesPerLine()))
        return QImage();
    return image;
}

bool FrameConverter::ConvertInto(const GstVideoFrame& frame, QImage& picture, const QRect& rect) {
    const QImage::Format f = picture.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Only whole blocks of pixels per row: the vector code writes whole
    // blocks, and past the rectangle is somebody else's picture.
    if (rect.isEmpty() || !picture.rect().contains(rect) || rect.width() % kRowBlock != 0)
        return false;
    if (PixelFormat(GST_VIDEO_INFO_FORMAT(&frame.info)) == AV_PIX_FMT_NONE)
        return false;
    uchar* out = picture.bits() + rect.y() * picture.bytesPerLine() + rect.x() * 4;
    return Scale(frame, rect.size(), out, picture.bytesPerLine());
}
