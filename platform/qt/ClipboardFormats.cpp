// Named clipboard formats as MIME types.
#include "platform/qt/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace fw {

namespace {

// Bytes of non-ASCII characters fail all three ranges, so they count as separators in a type name.
bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

QString MimeTypeForFormat(std::string_view formatName)
{
    // Letters become lower case and each run of other characters becomes one hyphen, so "My
    // Format (2)" ends in "my-format-2-". Names that differ just in case or punctuation therefore
    // share a type.
    std::string type = "application/x-vellumet-";
    bool inRun = false;
    for (char c : formatName) {
        if (IsAsciiLetterOrDigit(c)) {
            type += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            inRun = false;
        } else if (!inRun) {
            type += '-';
            inRun = true;
        }
    }
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
}

QMimeData* MakeFormatMimeData(std::string_view formatName, std::span<const std::uint8_t> bytes)
{
    auto* mime = new QMimeData;
    // The bytes are copied, so the caller's buffer may go away afterwards. The new object has no
    // owner until the caller passes it on.
    mime->setData(MimeTypeForFormat(formatName),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return mime;
}

bool MimeHasFormat(const QMimeData* mime, std::string_view formatName)
{
    // An empty name would otherwise ask for the bare prefix as a type.
    return mime && !formatName.empty() && mime->hasFormat(MimeTypeForFormat(formatName));
}

std::vector<std::uint8_t> MimeFormatBytes(const QMimeData* mime, std::string_view formatName)
{
    // An empty result can mean either that the format is absent or that its data is empty.
    if (!MimeHasFormat(mime, formatName))
        return {};
    const QByteArray data = mime->data(MimeTypeForFormat(formatName));
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void SetClipboardFormat(std::string_view formatName, std::span<const std::uint8_t> bytes)
{
    // The clipboard takes ownership of the object and replaces its previous contents. Without a
    // clipboard the object is not created at all.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(MakeFormatMimeData(formatName, bytes));
}

bool ClipboardHasFormat(std::string_view formatName)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && MimeHasFormat(clipboard->mimeData(), formatName);
}

std::vector<std::uint8_t> ClipboardFormatBytes(std::string_view formatName)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? MimeFormatBytes(clipboard->mimeData(), formatName) : std::vector<std::uint8_t>{};
}

}  // namespace fw
