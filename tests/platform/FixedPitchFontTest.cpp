// The fixed-pitch face: what the substitution does for a missing, a
// fixed-pitch and a proportional family. Whether "Consolas" itself is drawn
// fixed-pitch depends on the monospace face fontconfig prefers, so the
// suite is run with and without fonts-noto-mono installed (its preferred
// "Noto Sans Mono" is not fixed-pitch to Qt).

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QStringList>

#include "platform/FixedPitchFont.h"

namespace {

struct SubstituteCase {
    const char* family;
    bool substituted;   // a substitution was added
    const char* drawn;  // what the family is drawn with; empty: not fixed-pitch
};

void PrintTo(const SubstituteCase& c, std::ostream* os) {
    *os << c.family;
}

class FixedPitchSubstitute : public ::testing::TestWithParam<SubstituteCase> {
  protected:
    void TearDown() override { QFont::removeSubstitutions(GetParam().family); }
};

TEST_P(FixedPitchSubstitute, OnlyAMissingFamilyIsReplacedByAFixedPitchFace) {
    const SubstituteCase& c = GetParam();
    ASSERT_TRUE(QFont::substitutes(c.family).isEmpty());
    const QString drawn = InstallFixedPitchSubstitute(c.family);
    EXPECT_EQ(drawn, QString(c.drawn));
    EXPECT_EQ(QFont::substitutes(c.family).isEmpty(), !c.substituted);
    QFont font(c.family, 32);
    font.setStyleHint(QFont::Monospace);
    const QFontInfo info(font);
    EXPECT_EQ(info.fixedPitch(), *c.drawn != '\0') << "drawn with " << info.family().toStdString();
    if (*c.drawn) {
        EXPECT_EQ(info.family(), QString(c.drawn));
    }
}

// DejaVu Sans Mono and DejaVu Sans come with fonts-dejavu-core (scripts/setup.sh).
INSTANTIATE_TEST_SUITE_P(
    Families, FixedPitchSubstitute,
    ::testing::Values(SubstituteCase{"Quilvane Missing Face", true, "DejaVu Sans Mono"},
                      SubstituteCase{"DejaVu Sans Mono", false, "DejaVu Sans Mono"},
                      SubstituteCase{"DejaVu Sans", false, ""}),
    [](const auto& info) {
        QString name = QString(info.param.family).remove(' ');
        return name.toStdString();
    });

// The test programs install the substitute as the program does at start-up.
TEST(FixedPitchFont, ConsolasIsDrawnFixedPitchAtEverySize) {
    for (int points : {-1, 9, 20, 32, 144}) {
        const QFont font = FixedPitchFont(points);
        EXPECT_EQ(font.family(), QStringLiteral("Consolas"));
        EXPECT_EQ(font.styleHint(), QFont::Monospace);
        const QFontInfo info(font);
        EXPECT_TRUE(info.fixedPitch())
            << points << " pt drawn with " << info.family().toStdString();
    }
}

}  // namespace
