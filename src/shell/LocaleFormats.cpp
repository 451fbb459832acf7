/*
 * Translates the date and time formats, names and AM/PM texts of a QLocale into TFormatSettings.
 * FormatSettingsFromLocale takes the separators from the short formats and passes each format
 * through ClassicFormat, which swaps Qt's letters for the classic codes and the locale's
 * separators for "/" and ":". These two marks stand for DateSeparator and TimeSeparator, so
 * formats and separators must come from the same locale. CollationLocale stands apart and picks
 * the locale for sorting.
 */
#include "shell/LocaleFormats.h"

#include <QLocale>
#include <QString>

// The first character of a format that is no letter and no quote: the separator it uses.
static QString SeparatorOf(const QString& format, const char* fallback) {
    // Blanks are passed over too, so "d. M. yyyy" gives "." and "h:mm AP" gives ":". A format
    // without a separator gives the fallback.
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return QString(c);
    return QString::fromLatin1(fallback);
}

// With "." as date separator "dd.MM.yyyy" becomes "dd/mm/yyyy"; with ":" as time separator "HH:mm"
// becomes "hh:nn". An empty separator matches nothing.
std::string ClassicFormat(const QString& qtFormat, const QString& dateSeparator,
                          const QString& timeSeparator) {
    QString out;
    QString literal;
    // Literal characters are gathered and written as one quoted text. It must run before anything
    // else is added to out, or the text would land behind what follows it. A text containing a
    // double quote is wrapped in single quotes.
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        const QChar quote = literal.contains(u'"') ? u'\'' : u'"';
        out += quote + literal + quote;
        literal.clear();
    };
    const qsizetype n = qtFormat.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qtFormat[i];
        if (c == u'\'') {
            // A quoted text; two quotes in a row are one quote.
            qsizetype j = i + 1;
            if (j < n && qtFormat[j] == u'\'') {
                literal += u'\'';
                i = j + 1;
                continue;
            }
            while (j < n) {
                if (qtFormat[j] == u'\'') {
                    if (j + 1 < n && qtFormat[j + 1] == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += qtFormat[j++];
            }
            // Steps past the closing quote. If there is none, j is n, the rest of the format was
            // taken as text and the loop ends.
            i = j + 1;
            continue;
        }
        qsizetype count = 1;
        while (i + count < n && qtFormat[i + count] == c)
            ++count;
        QString code;
        switch (c.unicode()) {
        case 'd':
            code = QString(std::min<qsizetype>(count, 4), u'd');
            break;
        case 'M':
            code = QString(std::min<qsizetype>(count, 4), u'm');
            break;
        case 'y':
            code = count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
            code = QString(std::min<qsizetype>(count, 2), u'h');
            break;
        // In the classic codes "m" is the month, so Qt's minutes become "n".
        case 'm':
            code = QString(std::min<qsizetype>(count, 2), u'n');
            break;
        case 's':
            code = QString(std::min<qsizetype>(count, 2), u's');
            break;
        case 'z':
            code = count >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case 'A':
        case 'a':
            // "AP" and "ap" are one code, as "A" and "a" are.
            if (i + 1 < n && (qtFormat[i + 1] == u'P' || qtFormat[i + 1] == u'p'))
                count = 2;
            else
                count = 1;
            code = QStringLiteral("ampm");
            break;
        case 't':
            // The zone is dropped, so "HH:mm:ss t" ends as "hh:nn:ss". i moves on here because
            // continue skips the step at the end of the loop. With a literal pending, the blank in
            // out belongs before that text and stays.
            i += count;
            // The blank that led to the zone goes with it.
            if (literal.isEmpty())
                while (!out.isEmpty() && out.back().isSpace())
                    out.chop(1);
            continue;
        default:
            break;
        }
        if (!code.isEmpty()) {
            flushLiteral();
            out += code;
        } else {
            // A "/" or ":" that is not the separator is quoted, since a bare one would be read as
            // a placeholder. Letters without a code are quoted for the same reason.
            const QString run(count, c);
            for (QChar ch : run) {
                if (!dateSeparator.isEmpty() && QString(ch) == dateSeparator) {
                    flushLiteral();
                    out += u'/';
                } else if (!timeSeparator.isEmpty() && QString(ch) == timeSeparator) {
                    flushLiteral();
                    out += u':';
                } else if (ch.isLetter() || ch == u'/' || ch == u':' || ch == u'"' || ch == u'\'') {
                    literal += ch;
                } else {
                    flushLiteral();
                    out += ch;
                }
            }
        }
        i += count;
    }
    // Writes a text that ends the format, with no code after it to trigger the flush.
    flushLiteral();
    return out.trimmed().toStdString();
}

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
    TFormatSettings fs;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString dateSep = SeparatorOf(shortDate, "/");
    const QString timeSep = SeparatorOf(shortTime, ":");
    fs.DateSeparator = dateSep.toStdString();
    fs.TimeSeparator = timeSep.toStdString();
    // A date format holds no time separator and a time format no date separator.
    fs.ShortDateFormat = ClassicFormat(shortDate, dateSep, {});
    // The long format is matched against the short format's separator; other punctuation in it is
    // copied as it stands.
    fs.LongDateFormat = ClassicFormat(locale.dateFormat(QLocale::LongFormat), dateSep, {});
    fs.ShortTimeFormat = ClassicFormat(shortTime, {}, timeSep);
    fs.LongTimeFormat = ClassicFormat(locale.timeFormat(QLocale::LongFormat), {}, timeSep);
    fs.TimeAMString = locale.amText().toStdString();
    fs.TimePMString = locale.pmText().toStdString();
    for (int i = 0; i < 7; ++i) {
        // The classic lists start on Sunday, Qt counts from Monday (1) to Sunday (7).
        const int qtDay = i == 0 ? 7 : i;
        fs.ShortDayNames[static_cast<size_t>(i)] =
            locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
        fs.LongDayNames[static_cast<size_t>(i)] =
            locale.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[static_cast<size_t>(m - 1)] =
            locale.monthName(m, QLocale::ShortFormat).toStdString();
        fs.LongMonthNames[static_cast<size_t>(m - 1)] =
            locale.monthName(m, QLocale::LongFormat).toStdString();
    }
    return fs;
}

// The C locale sorts by character code, which puts "Z" before "a"; English rules give alphabetical
// order instead.
QLocale CollationLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::AnyTerritory);
    return locale;
}
