// Text in the picture files is laid out with the real font's advances: a
// label drawn into an enhanced metafile and a Windows metafile, converted to
// PNG by LibreOffice, puts every glyph where QPainter puts it when it draws
// the same text (skipped when LibreOffice is not installed).
//
// With VELLUMET_GRAB_DIR set, the converted pictures and the QPainter
// reference are also saved there.
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/DrawSurface.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/WmfWriter.h"
#include "platform/qt/PainterSurface.h"
#include "platform/qt/QtUi.h"
#include "support/TempDir.h"

namespace {

constexpr int kWidth = 900, kHeight = 160;  // pixels of the picture at 96 dpi
constexpr int kEm = 48;                      // the font's em height in pixels
constexpr int kLeft = 20, kBaseline = 100;
const char kText[] = "Flux density";
const char kFace[] = "DejaVu Sans";

std::string Soffice()
{
    for (const char* candidate : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/local/bin/soffice"})
        if (std::filesystem::exists(candidate))
            return candidate;
    return {};
}

// The left edges of the runs of inked columns (glyphs, or glyphs that touch),
// left to right.
std::vector<int> InkRuns(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<int> starts;
    bool inRun = false;
    for (int x = 0; x < gray.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < gray.height() && !ink; ++y)
            ink = gray.constScanLine(y)[x] < 128;
        if (ink && !inRun)
            starts.push_back(x);
        inRun = ink;
    }
    return starts;
}

// Run starts as fractions of the distance from the first to the last, so a
// player that scales the picture as a whole compares equal.
std::vector<double> Relative(const std::vector<int>& starts)
{
    std::vector<double> out;
    if (starts.size() < 2)
        return out;
    const double span = starts.back() - starts.front();
    for (int x : starts)
        out.push_back((x - starts.front()) / span);
    return out;
}

QImage QPainterReference()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(kFace);
    font.setPixelSize(kEm);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(kLeft, kBaseline, QString::fromUtf8(kText));
    return image;
}

// `writer`'s picture of the label (drawn through the text measurer that the
// Qt backend installs), converted to PNG by LibreOffice.
QImage ThroughLibreOffice(fw::MetafileWriter& writer, const std::function<void(const std::string&)>& save,
                          const std::string& soffice, const fwtest::TempDir& dir, const std::string& name)
{
    fw::Font font;
    font.face = kFace;
    font.height = -kEm;
    writer.SetFont(font);
    writer.SetTextAlign(fw::AlignLeft | fw::AlignBaseline);
    writer.SetBkMode(fw::BkMode::Transparent);
    writer.TextOut(kLeft, kBaseline, kText);
    const std::string path = dir.File(name);
    save(path);
    const std::string command = "cd '" + dir.Path() + "' && timeout 300 '" + soffice +
                                "' -env:UserInstallation=file://" + dir.File("profile") +
                                " --headless --convert-to png '" + name + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return QImage(QString::fromStdString(std::filesystem::path(path).replace_extension(".png").string()));
}

class PictureText : public testing::Test {
protected:
    void SetUp() override
    {
        m_soffice = Soffice();
        if (m_soffice.empty())
            GTEST_SKIP() << "LibreOffice is not installed";
        if (QFontInfo(QFont(kFace)).family() != kFace)
            GTEST_SKIP() << kFace << " is not installed";
        // The desktop backend installs the measurer of the real fonts.
        fw::SetTextMeasurer(nullptr);
        { fw::QtUi backend; }
        ASSERT_EQ(fw::GetTextMeasurer().FaceName(fw::Font{}), QFontInfo(QFont("Sans Serif")).family().toStdString());
    }
    void TearDown() override { fw::SetTextMeasurer(nullptr); }

    void ExpectGlyphsWhereQPainterPutsThem(const QImage& picture, const char* name)
    {
        ASSERT_FALSE(picture.isNull()) << "LibreOffice did not convert the " << name;
        const QImage reference = QPainterReference();
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
            picture.save(QString::fromStdString(std::string(grab) + "/picture-text-" + name + ".png"));
            reference.save(QString::fromStdString(std::string(grab) + "/picture-text-qpainter.png"));
        }
        const std::vector<double> got = Relative(InkRuns(picture));
        const std::vector<double> want = Relative(InkRuns(reference));
        ASSERT_GE(want.size(), 8u);
        ASSERT_EQ(got.size(), want.size()) << name << ": glyphs run together or apart";
        // Within about a pixel of the picture's scale.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 0.01) << name << ", glyph run " << i;
    }

    std::string m_soffice;
    fwtest::TempDir m_dir;
};

TEST_F(PictureText, EnhancedMetafileTextHasTheFontsAdvances)
{
    // The frame in hundredths of a millimetre: 96 dpi pixels.
    fw::EmfWriter emf(kWidth * 2540 / 96, kHeight * 2540 / 96, 96);
    const QImage picture = ThroughLibreOffice(
        emf, [&](const std::string& path) { emf.SaveToFile(path); }, m_soffice, m_dir, "label.emf");
    ExpectGlyphsWhereQPainterPutsThem(picture, "emf");
}

TEST_F(PictureText, WindowsMetafileTextHasTheFontsAdvances)
{
    fw::WmfWriter wmf(kWidth, kHeight, 96);
    const QImage picture = ThroughLibreOffice(
        wmf, [&](const std::string& path) { wmf.SaveToFile(path); }, m_soffice, m_dir, "label.wmf");
    ExpectGlyphsWhereQPainterPutsThem(picture, "wmf");
}

}  // namespace
