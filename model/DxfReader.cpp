// The DXF group reader and the transforms of block insertions (DxfImport.h).
#include "model/DxfImport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FloatParse.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

CDxfReader::CDxfReader(const std::string& path) : m_path(path)
{
    // Only a regular file: a FIFO or a device would block or never end.
    const int fd = fw::OpenRegularFile(path, O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    m_size = static_cast<std::int64_t>(st.st_size);
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        throw fw::FileError(fw::FileError::Generic, path, errno);
    }
}

CDxfReader::~CDxfReader()
{
    if (m_file)
        std::fclose(m_file);
}

void CDxfReader::Seek(const Mark& mark)
{
    if (::fseeko(m_file, static_cast<off_t>(mark.offset), SEEK_SET) != 0)
        throw fw::FileError(fw::FileError::Generic, m_path, errno);
    m_mark = mark;
}

// One line without its end (LF or CR LF) and trailing blanks; false at the
// end of the file.  The line is read into a buffer of at most kMaxLine
// bytes: a longer one is damage, whatever the file's size.
bool CDxfReader::ReadLine(std::string& line)
{
    line.clear();
    int c = getc_unlocked(m_file);
    if (c == EOF)
        return false;
    std::int64_t consumed = 0;
    while (c != EOF) {
        ++consumed;
        if (c == '\n')
            break;
        if (line.size() >= kMaxLine)
            throw CDxfDamaged{m_mark.line + 1};
        line.push_back(static_cast<char>(c));
        c = getc_unlocked(m_file);
    }
    m_mark.offset += consumed;
    ++m_mark.line;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return true;
}

int CDxfReader::ReadGroup(CDxfGroup& group)
{
    std::string line;
    if (!ReadLine(line))
        throw CDxfEnd{};
    int code = 0;
    if (!ParseIntText(line, code))
        throw CDxfDamaged{m_mark.line};
    if (!ReadLine(line))
        throw CDxfEnd{};
    group.code = code;
    group.value.assign(TrimBlanks(line));
    group.line = m_mark.line;
    return code;
}

double CDxfReader::Real(const CDxfGroup& group) const
{
    double v = 0;
    if (!ParseDoubleText(group.value, v))
        throw CDxfDamaged{group.line};
    return v;
}

int CDxfReader::Integer(const CDxfGroup& group) const
{
    int v = 0;
    if (!ParseIntText(group.value, v))
        throw CDxfDamaged{group.line};
    return v;
}

int ReadDxfGroup(CDxfReader& reader, CDxfGroup& group)
{
    return reader.ReadGroup(group);
}

// --- the transforms of block insertions ---

bool CDxfTransform::KeepsArcs() const
{
    const double scale = std::max({std::fabs(m11), std::fabs(m12), std::fabs(m21), std::fabs(m22)});
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    const double eps = 1e-9 * scale;
    if (Determinant() > 0)
        return std::fabs(m11 - m22) <= eps && std::fabs(m12 + m21) <= eps;
    return std::fabs(m11 + m22) <= eps && std::fabs(m12 - m21) <= eps;
}

CPointF TransformDxfPoint(const CDxfTransform& t, double x, double y)
{
    return {static_cast<float>(t.m11 * x + t.m12 * y + t.tx), static_cast<float>(t.m21 * x + t.m22 * y + t.ty)};
}
