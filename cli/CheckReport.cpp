/*
 * Formats one file's check findings as text lines or as a JSON object. Each finding's severity
 * name, area, text and mends become one text line or one JSON entry. The JSON form adds counts of
 * problems and notes, taken with countOf over the same list.
 */
#include "CheckReport.h"

#include <QJsonArray>

namespace quillet::cli {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

} // namespace

QStringList checkText(const QString& file, const std::vector<Finding>& findings)
{
    QStringList out{file};
    // The file name line is always written; "No findings" follows it only when the list is empty.
    if (findings.empty())
        out << QStringLiteral("  No findings");
    for (const Finding& finding : findings) {
        QString line = QStringLiteral("  %1 (%2): %3")
                           .arg(QString::fromLatin1(severityName(finding.severity)), fromUtf8(finding.area),
                                fromUtf8(finding.text));
        // The first mend is introduced with " Mend: " and each later one with ", or ". The closing
        // period is added only if there was a mend, so mends A and B give " Mend: A, or B.".
        for (std::size_t i = 0; i < finding.mends.size(); ++i)
            line += (i == 0 ? QStringLiteral(" Mend: ") : QStringLiteral(", or ")) + fromUtf8(finding.mends[i].text);
        if (!finding.mends.empty())
            line += u'.';
        out << line;
    }
    return out;
}

QJsonObject checkJson(const QString& file, const std::vector<Finding>& findings)
{
    QJsonArray list;
    for (const Finding& finding : findings) {
        QJsonArray mends;
        for (const Mend& mend : finding.mends)
            mends.append(fromUtf8(mend.text));
        list.append(QJsonObject{
            {QStringLiteral("severity"), QString::fromLatin1(severityName(finding.severity)).toLower()},
            {QStringLiteral("area"), fromUtf8(finding.area)},
            {QStringLiteral("text"), fromUtf8(finding.text)},
            {QStringLiteral("mend"), mends.isEmpty() ? QJsonValue() : mends.first()},
            {QStringLiteral("mends"), mends},
        });
    }
    // Only findings of Severity::Problem and Severity::Note are counted, each in its own total.
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("problems"), static_cast<qint64>(countOf(findings, Severity::Problem))},
                       {QStringLiteral("notes"), static_cast<qint64>(countOf(findings, Severity::Note))},
                       {QStringLiteral("findings"), list}};
}

} // namespace quillet::cli
