/*
 * Carries a subtree to the system clipboard and back. Copying writes three items together: the
 * payload, its length in bytes as a decimal number, and plain text for other programs. Pasting
 * prefers the payload and turns to the text only when that format is absent; a payload that is
 * refused throws and does not fall back to the text.
 */
#include "navigator/SectionClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <charconv>
#include <memory>

#include "core/Errors.h"
#include "core/Insertion.h"
#include "core/SectionClip.h"

void CopySectionsToClipboard(const TTreeNode* node, TCodePage cp) {
    if (!node)
        return;
    std::vector<TDeletedSection> sections;
    AppendSubtree(node, sections);
    const std::string payload = BuildClipSections(sections, cp);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(ClipSectionsType),
                  QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    data->setData(QString::fromLatin1(ClipSizeType), QByteArray::number(qulonglong(payload.size())));
    data->setText(QString::fromStdString(ClipPlainText(sections, cp)));
    // The clipboard takes ownership of the data, hence release.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

bool ClipboardHasSections() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Text from other programs counts too, and no content is read or checked here, so pasting may
    // still refuse it.
    return data && (data->hasFormat(QString::fromLatin1(ClipSectionsType)) || data->hasText());
}

std::vector<TDeletedSection> SectionsFromClipboard(TCodePage cp) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    const QString type = QString::fromLatin1(ClipSectionsType);
    if (data->hasFormat(type)) {
        // The size comes first, in a few bytes: the payload itself is read only when it fits.
        const QByteArray sizeText = data->data(QString::fromLatin1(ClipSizeType));
        uint64_t size = 0;
        // The whole text must be digits: "12x" stops before the x, so end differs and it is
        // refused, as is a number too large for 64 bits.
        const auto [end, error] =
            std::from_chars(sizeText.constData(), sizeText.constData() + sizeText.size(), size);
        if (sizeText.isEmpty() || error != std::errc() ||
            end != sizeText.constData() + sizeText.size())
            throw ELumkoError("The sections on the clipboard cannot be pasted: their size is "
                              "not given");
        if (const std::string refusal = ClipSizeRefusal(size, AvailableMemory()); !refusal.empty())
            throw ELumkoError(refusal);
        const QByteArray payload = data->data(type);
        // Catches a payload whose declared size passed the check above but whose real size
        // differs.
        if (static_cast<uint64_t>(payload.size()) != size)
            throw ELumkoError("The sections on the clipboard cannot be pasted: they are not "
                              "the size they are said to be");
        return ParseClipSections(
            std::string_view(payload.constData(), static_cast<size_t>(payload.size())), cp);
    }
    if (!data->hasText())
        return {};
    // Text has no declared size, so it is measured after it is read.
    const QByteArray text = data->text().toUtf8();
    if (const std::string refusal = ClipSizeRefusal(static_cast<uint64_t>(text.size()),
                                                    AvailableMemory());
        !refusal.empty())
        throw ELumkoError(refusal);
    if (text.isEmpty())
        return {};
    return {SectionFromPlainText(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                 cp)};
}
