// The core's rule of how much of a text is shown (core/uUtils.h), for texts that are already
// QStrings or file-name bytes: captions, menu entries, status panels and message boxes use it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

#include "core/uUtils.h"

inline QString CutShown(const QString& text, size_t maxChars = ShownTextLength,
                        TCutAt at = TCutAt::End) {
    // A character takes at least one UTF-16 unit: a short text needs no conversion.
    if (static_cast<size_t>(text.size()) <= maxChars)
        return text;
    return QString::fromStdString(CutText(text.toStdString(), maxChars, at));
}

// A path (file-name bytes) as a panel or a menu entry shows it, its middle cut short.
inline QString ShownPathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(ShownPath(path)));
}

// A message box's text, cut to its length and line count.
inline QString CutShownMessage(const QString& text) {
    if (static_cast<size_t>(text.size()) <= MessageTextLength &&
        static_cast<size_t>(text.count(u'\n')) < MessageLineCount)
        return text;
    return QString::fromStdString(CutMessage(text.toStdString()));
}
