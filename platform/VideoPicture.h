#pragma once
// One decoded video frame as the decoder made it (its own planes and
// layout, mapped for reading), shared by whoever shows it and unmapped when
// the last holder lets go. It is turned into RGB only where it is painted.
// Immutable once made: any thread may read it.

#include <QSize>
#include <memory>

typedef struct _GstVideoFrame GstVideoFrame;
class FrameConverter;
class QImage;
class QRect;

class VideoPicture {
  public:
    // Takes over a frame mapped with GST_MAP_READ (and frees it).
    static std::shared_ptr<const VideoPicture> Adopt(GstVideoFrame* mapped);
    ~VideoPicture();
    VideoPicture(const VideoPicture&) = delete;
    VideoPicture& operator=(const VideoPicture&) = delete;

    QSize Size() const { return m_size; }
    const GstVideoFrame& Frame() const { return *m_frame; }

  private:
    explicit VideoPicture(GstVideoFrame* mapped);
    GstVideoFrame* m_frame;
    QSize m_size;
};
