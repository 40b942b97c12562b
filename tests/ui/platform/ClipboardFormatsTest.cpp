// Named clipboard formats: one MIME type rule for every name, and bytes that
// come back exactly as they went.
#include "platform/qt/ClipboardFormats.h"

#include <QMimeData>

#include <memory>

#include <gtest/gtest.h>

// Checks the format-name rule against a table, then sends bytes through a QMimeData held by the
// test and through the clipboard, asking each for the stored format and for one that was not
// stored.
TEST(ClipboardFormats, EveryNamedFormatMapsToOneMimeType)
{
    struct Case {
        const char* name;
        const char* mime;
    };
    // Letters come out in lower case and digits stay. The six spaces and dashes in "A  --  b" give
    // one '-', as do the two bytes C3 A4 between x and y.
    const Case cases[] = {
        {"Electrostatics Data Item", "application/x-vellumet-electrostatics-data-item"},
        {"Harmonic Magnetics Data Item", "application/x-vellumet-harmonic-magnetics-data-item"},
        {"Csv", "application/x-vellumet-csv"},
        {"A  --  b", "application/x-vellumet-a-b"},         // a run becomes one '-'
        {"x\xc3\xa4y", "application/x-vellumet-x-y"},        // non-ASCII bytes are not letters here
        {"Item 2", "application/x-vellumet-item-2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::MimeTypeForFormat(c.name).toStdString(), c.mime) << c.name;
}

TEST(ClipboardFormats, BytesComeBackExactlyAndOnlyInTheirFormat)
{
    // Zeros at both ends show up any handling as a C string, which would stop at the first; 0xFF
    // and 0x80 show up a text conversion.
    const std::vector<std::uint8_t> bytes = {0, 1, 0xFF, 0x80, 'a', 0};
    std::unique_ptr<QMimeData> mime(fw::MakeFormatMimeData("Magnetics Data Item", bytes));
    EXPECT_TRUE(fw::MimeHasFormat(mime.get(), "Magnetics Data Item"));
    EXPECT_FALSE(fw::MimeHasFormat(mime.get(), "Electrostatics Data Item"));
    EXPECT_FALSE(fw::MimeHasFormat(nullptr, "Magnetics Data Item"));
    EXPECT_EQ(fw::MimeFormatBytes(mime.get(), "Magnetics Data Item"), bytes);
    // An absent format reads as an empty vector.
    EXPECT_TRUE(fw::MimeFormatBytes(mime.get(), "Electrostatics Data Item").empty());

    fw::SetClipboardFormat("Magnetics Data Item", bytes);
    EXPECT_TRUE(fw::ClipboardHasFormat("Magnetics Data Item"));
    EXPECT_FALSE(fw::ClipboardHasFormat("Heat Transfer Data Item"));
    EXPECT_EQ(fw::ClipboardFormatBytes("Magnetics Data Item"), bytes);
}
