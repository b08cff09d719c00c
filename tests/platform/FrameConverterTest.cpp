// Decoded frames of each format the video sink accepts become the right
// RGB picture, at their own size and scaled, under both colour matrices.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QColor>

#include "platform/FrameConverter.h"

namespace {

// One luma and two chroma byte values that are written into every sample of a YUV frame. BGRx
// frames ignore it and take the QColor instead.
struct Yuv {
    int y, u, v;
};

// A frame of one colour in `format`, `colorimetry` as caps spell it.
class SolidFrame {
  public:
    // Sets the video info from the format and size, then replaces its colorimetry from the caps
    // string. It allocates a buffer of the info's size and maps it for writing to fill every row.
    // It then maps the buffer again for reading into the public frame, which stays mapped until
    // destruction. Only the BGRx branch uses rgb.
    SolidFrame(GstVideoFormat format, int width, int height, Yuv yuv, const char* colorimetry,
               QColor rgb) {
        gst_video_info_set_format(&m_info, format, width, height);
        // The colorimetry string decides which matrix and range the converter must apply, for
        // example "bt601" against "1:4:0:0" for full range.
        gst_video_colorimetry_from_string(&m_info.colorimetry, colorimetry);
        m_buffer = gst_buffer_new_allocate(nullptr, m_info.size, nullptr);
        GstVideoFrame f;
        gst_video_frame_map(&f, &m_info, m_buffer, GST_MAP_WRITE);
        for (int row = 0; row < height; ++row) Fill(f, row, yuv, rgb);
        gst_video_frame_unmap(&f);
        // The tests hand frame.frame straight to the converter, so this read mapping must outlive
        // the constructor.
        gst_video_frame_map(&frame, &m_info, m_buffer, GST_MAP_READ);
    }
    // Unmaps the frame before dropping the buffer reference that the mapping uses.
    ~SolidFrame() {
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(m_buffer);
    }
    GstVideoFrame frame;

  private:
    // Writes one row. Subsampled chroma rows are indexed by row / 2, so rows 2k and 2k+1 write the
    // same chroma row with the same value. The widths used (64, 32, 16) are even, so w / 2 reaches
    // every chroma sample.
    static void Fill(GstVideoFrame& f, int row, Yuv c, QColor rgb) {
        const int w = GST_VIDEO_FRAME_WIDTH(&f);
        // Start of row r of component comp. It steps by the component's stride rather than its
        // width, because rows may be padded.
        auto line = [&](int comp, int r) {
            return static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&f, comp)) +
                   r * GST_VIDEO_FRAME_COMP_STRIDE(&f, comp);
        };
        switch (GST_VIDEO_FRAME_FORMAT(&f)) {
            case GST_VIDEO_FORMAT_I420:
            // Components 1 and 2 are U and V in both formats. GST_VIDEO_FRAME_COMP_DATA resolves a
            // component to its plane, so the swapped plane order of YV12 needs no separate code.
            case GST_VIDEO_FORMAT_YV12:
                memset(line(0, row), c.y, w);
                memset(line(1, row / 2), c.u, w / 2);
                memset(line(2, row / 2), c.v, w / 2);
                break;
            // NV12 keeps chroma in one plane of interleaved U,V pairs, so plane data and plane
            // stride are used here instead of component ones.
            case GST_VIDEO_FORMAT_NV12: {
                memset(line(0, row), c.y, w);
                uint8_t* uv = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, 1)) +
                              (row / 2) * GST_VIDEO_FRAME_PLANE_STRIDE(&f, 1);
                for (int x = 0; x < w / 2; ++x) {
                    uv[2 * x] = c.u;
                    uv[2 * x + 1] = c.v;
                }
                break;
            }
            // YUY2 packs two pixels in four bytes as Y0 U Y1 V. Writing the same luma twice keeps
            // the row solid.
            case GST_VIDEO_FORMAT_YUY2: {
                uint8_t* p = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, 0)) +
                             row * GST_VIDEO_FRAME_PLANE_STRIDE(&f, 0);
                for (int x = 0; x < w / 2; ++x) {
                    p[4 * x] = c.y;
                    p[4 * x + 1] = c.u;
                    p[4 * x + 2] = c.y;
                    p[4 * x + 3] = c.v;
                }
                break;
            }
            // BGRx bytes are blue, green, red in memory, then a padding byte set to 255.
            default: {  // BGRx
                uint8_t* p = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, 0)) +
                             row * GST_VIDEO_FRAME_PLANE_STRIDE(&f, 0);
                for (int x = 0; x < w; ++x) {
                    p[4 * x] = rgb.blue();
                    p[4 * x + 1] = rgb.green();
                    p[4 * x + 2] = rgb.red();
                    p[4 * x + 3] = 255;
                }
            }
        }
    }
    GstVideoInfo m_info;
    GstBuffer* m_buffer = nullptr;
};

// A per-channel tolerance absorbs rounding in the colour matrices and scaling; alpha is ignored.
// For example, (226, 124, 20) against (230, 120, 20) differs by 4, 4 and 0, so it is near.
bool Near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// One format and colorimetry, with the YUV bytes that should decode to expected.
struct Case {
    const char* what;
    GstVideoFormat format;
    Yuv yuv;
    const char* colorimetry;
    QColor expected;
};

// Orange (230, 120, 20) in limited-range BT.601 and BT.709, and a
// full-range BT.601 grey.
const Case kCases[] = {
    {"I420 bt601", GST_VIDEO_FORMAT_I420, {138, 68, 184}, "bt601", QColor(230, 120, 20)},
    {"YV12 bt601", GST_VIDEO_FORMAT_YV12, {138, 68, 184}, "bt601", QColor(230, 120, 20)},
    {"NV12 bt601", GST_VIDEO_FORMAT_NV12, {138, 68, 184}, "bt601", QColor(230, 120, 20)},
    {"YUY2 bt601", GST_VIDEO_FORMAT_YUY2, {138, 68, 184}, "bt601", QColor(230, 120, 20)},
    {"I420 bt709", GST_VIDEO_FORMAT_I420, {133, 73, 180}, "bt709", QColor(230, 120, 20)},
    {"I420 full range", GST_VIDEO_FORMAT_I420, {100, 128, 128}, "1:4:0:0", QColor(100, 100, 100)},
    {"BGRx", GST_VIDEO_FORMAT_BGRx, {0, 0, 0}, "sRGB", QColor(230, 120, 20)},
};

class FrameConverterTest : public ::testing::TestWithParam<Case> {
  protected:
    // GStreamer is initialised once, before any frame of the suite is built.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

// Each case is converted at its own size (empty target) and at three targets that scale up, down
// and unevenly. Corners and centre are probed, because a solid frame must stay uniform right to
// its edges.
TEST_P(FrameConverterTest, OwnSizeAndScaled) {
    const Case& c = GetParam();
    SolidFrame frame(c.format, 64, 48, c.yuv, c.colorimetry, c.expected);
    FrameConverter converter;
    for (QSize target : {QSize(), QSize(64, 48), QSize(100, 30), QSize(32, 96)}) {
        const QImage image = converter.Convert(frame.frame, target);
        // QSize() is empty and maps to the frame's 64x48; any other target must be met exactly.
        const QSize want = target.isEmpty() ? QSize(64, 48) : target;
        // The probe points come from want, so a wrong size stops the case before they are read.
        ASSERT_EQ(image.size(), want) << c.what;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (QPoint at : {QPoint(0, 0), QPoint(want.width() / 2, want.height() / 2),
                          QPoint(want.width() - 1, want.height() - 1)}) {
            const QColor got = image.pixelColor(at);
            EXPECT_TRUE(Near(got, c.expected))
                << c.what << " at " << at.x() << "," << at.y() << " of " << want.width() << "x"
                << want.height() << ": " << got.name().toStdString() << " instead of "
                << c.expected.name().toStdString();
        }
    }
}

// gtest names accept only letters, digits and underscores, so "I420 full range" becomes
// "I420_full_range".
INSTANTIATE_TEST_SUITE_P(Formats, FrameConverterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(FrameConverterPool, HeldPicturesAreNeverOverwritten) {
    gst_init(nullptr, nullptr);
    // QColor() is passed because YUV frames never read rgb.
    SolidFrame orange(GST_VIDEO_FORMAT_I420, 32, 32, {138, 68, 184}, "bt601", QColor());
    SolidFrame grey(GST_VIDEO_FORMAT_I420, 32, 32, {126, 128, 128}, "bt601", QColor());
    FrameConverter converter;
    // A screen may keep pictures as long as it likes: later frames must land
    // in other memory.
    std::vector<QImage> held;
    // Six pictures stay alive while six grey conversions follow. Any reuse of held memory would
    // turn one of them grey.
    for (int i = 0; i < 6; ++i) held.push_back(converter.Convert(orange.frame, QSize()));
    for (int i = 0; i < 6; ++i) converter.Convert(grey.frame, QSize());
    for (const QImage& image : held)
        EXPECT_TRUE(Near(image.pixelColor(16, 16), QColor(230, 120, 20)));
    // Pictures let go of are written again rather than allocated anew.
    held.clear();
    // Each temporary QImage is destroyed at the end of its statement, releasing its memory before
    // the next Convert. Equal addresses show that the same buffer was handed out again.
    const uchar* first = converter.Convert(grey.frame, QSize()).constBits();
    const uchar* second = converter.Convert(grey.frame, QSize()).constBits();
    EXPECT_EQ(first, second);
}

TEST(FrameConverterPool, UnknownFormatsGiveNoPicture) {
    gst_init(nullptr, nullptr);
    SolidFrame rgb16(GST_VIDEO_FORMAT_RGB16, 16, 16, {0, 0, 0}, "sRGB", QColor(1, 2, 3));
    FrameConverter converter;
    // RGB16 is not handled by the converter and must give a null image.
    EXPECT_TRUE(converter.Convert(rgb16.frame, QSize()).isNull());
}

}  // namespace

namespace {
TEST(FrameConverterInto, WritesOnlyTheRectangleAndRefusesOutside) {
    gst_init(nullptr, nullptr);
    SolidFrame orange(GST_VIDEO_FORMAT_I420, 64, 48, {138, 68, 184}, "bt601", QColor());
    FrameConverter converter;
    // Both destination formats must come out with opaque converted pixels.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage picture(100, 80, format);
        picture.fill(Qt::blue);
        // This rectangle covers x 10..57 and y 20..49. The probes at x 9 and 58 and at y 19 and 50
        // lie just outside it and must stay blue.
        const QRect rect(10, 20, 48, 30);
        ASSERT_TRUE(converter.ConvertInto(orange.frame, picture, rect));
        for (QPoint at : {rect.topLeft(), rect.bottomRight(), rect.center()}) {
            EXPECT_TRUE(Near(picture.pixelColor(at), QColor(230, 120, 20)));
            EXPECT_EQ(qAlpha(picture.pixel(at)), 255) << "converted pixels are opaque";
        }
        for (QPoint at :
             {QPoint(9, 20), QPoint(58, 20), QPoint(58, 49), QPoint(10, 19), QPoint(10, 50)})
            EXPECT_EQ(picture.pixelColor(at), QColor(Qt::blue)) << at.x() << "," << at.y();
        // Partly outside, or rows the vector code would overrun: refused,
        // nothing touched.
        const QImage before = picture.copy();
        // The rectangle reaches x 111 in a picture 100 wide.
        EXPECT_FALSE(converter.ConvertInto(orange.frame, picture, QRect(80, 60, 32, 16)));
        // This rectangle lies inside the picture, so the refusal comes from its width of 50 and
        // not from the bounds.
        EXPECT_FALSE(converter.ConvertInto(orange.frame, picture, QRect(10, 20, 50, 30)));
        // QImage equality compares pixels, so any write by a refused call fails here.
        EXPECT_EQ(picture, before);
    }
    // A three-byte-per-pixel destination is refused as a whole.
    QImage rgb888(40, 40, QImage::Format_RGB888);
    rgb888.fill(Qt::blue);
    EXPECT_FALSE(converter.ConvertInto(orange.frame, rgb888, QRect(0, 0, 40, 40)));
}
}  // namespace
