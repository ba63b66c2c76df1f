#include "CheckReport.h"

#include <QJsonArray>

namespace quillet::cli {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

} // namespace

QStringList checkText(const QString& file, const std::vector<Finding>& findings)
{
    QStringList out{file};
    if (findings.empty())
        out << QStringLiteral("  No findings");
    for (const Finding& finding : findings) {
        QString line = QStringLiteral("  %1 (%2): %3")
                           .arg(QString::fromLatin1(severityName(finding.severity)), fromUtf8(finding.area),
                                fromUtf8(finding.text));
        if (finding.mend)
            line += QStringLiteral(" Mend: ") + fromUtf8(finding.mend->text) + u'.';
        out << line;
    }
    return out;
}

QJsonObject checkJson(const QString& file, const std::vector<Finding>& findings)
{
    QJsonArray list;
    for (const Finding& finding : findings)
        list.append(QJsonObject{
            {QStringLiteral("severity"), QString::fromLatin1(severityName(finding.severity)).toLower()},
            {QStringLiteral("area"), fromUtf8(finding.area)},
            {QStringLiteral("text"), fromUtf8(finding.text)},
            {QStringLiteral("mend"), finding.mend ? QJsonValue(fromUtf8(finding.mend->text)) : QJsonValue()},
        });
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("problems"), static_cast<qint64>(countOf(findings, Severity::Problem))},
                       {QStringLiteral("notes"), static_cast<qint64>(countOf(findings, Severity::Note))},
                       {QStringLiteral("findings"), list}};
}

} // namespace quillet::cli
