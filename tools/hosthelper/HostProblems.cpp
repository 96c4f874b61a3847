/*
 * Turns the helper's reports into single lines of text and, on the reading side, back into
 * sentences. encode packs a code and its arguments into one line; describe takes output holding
 * several such lines and passes each to describeLine, which picks the sentence by the code and
 * fills in the arguments by position. No state is kept between calls, so the two sides share only
 * the codes and the order of their arguments: a change to either has to be made in both.
 */
#include "HostProblems.h"

#include "SystemErrorText.h"

#include <QCoreApplication>

namespace HostProblems {

// Only the arguments are cleaned, not the code, so the code itself must hold no tab or line break.
// For example, cannot-write with "/etc/x" and "Permission denied\n" gives three fields, the last
// without its line break.
QString encode(const QString& code, const QStringList& arguments)
{
    QStringList fields{code};
    // Each argument is taken by value because it is edited here; the caller's list stays as it
    // was. An empty argument still adds a field, so those after it keep their positions.
    for (QString argument : arguments) {
        argument.replace(QLatin1Char('\t'), QLatin1Char(' '));
        argument.replace(QLatin1Char('\r'), QLatin1Char(' '));
        argument.replace(QLatin1Char('\n'), QLatin1Char(' '));
        fields << argument.trimmed();
    }
    return fields.join(QLatin1Char('\t'));
}

QString describeLine(const QString& line)
{
    // Empty fields are kept, so argument n is always field n. Splitting gives at least one field
    // even for an empty line, which makes first() valid below.
    const QStringList f = line.split(QLatin1Char('\t'));
    const QString& code = f.first();
    // A field the line doesn't have reads as empty instead of indexing past the end of the list.
    const auto arg = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    // The helper reports the system's reasons as the system words them; the reader's language here.
    using ZELInterface::systemErrorText;
    QString text;
    if (code == kRunFailed) {
        // Both values go into one arg() call: with chained calls, a "%2" inside the first value
        // would be replaced as well.
        text = QCoreApplication::translate("HostProblems", "\"%1 %2\" failed.").arg(arg(1), arg(2));
        // The program's own output is appended untranslated, and left out when there was none.
        if (!arg(3).isEmpty())
            text += QLatin1Char(' ') + arg(3);
    } else if (code == kNotInstalled) {
        text = QCoreApplication::translate("HostProblems", "%1 is not installed on this system.").arg(arg(1));
    } else if (code == kCannotWrite) {
        text = QCoreApplication::translate("HostProblems", "Cannot write %1: %2").arg(arg(1), systemErrorText(arg(2)));
    } else if (code == kCannotRemove) {
        text = QCoreApplication::translate("HostProblems", "Cannot remove %1: %2").arg(arg(1), systemErrorText(arg(2)));
    } else if (code == kNoClient) {
        text = QCoreApplication::translate("HostProblems", "The client %1 was not found.").arg(arg(1));
    } else if (code == kClientNotSafe) {
        text = QCoreApplication::translate("HostProblems", "The packet-socket capability is not given to %1: users other than the administrator can "
                  "change it or its folder. Install the suite's package, which puts it where only the "
                  "administrator can write.")
                   .arg(arg(1));
    } else if (code == kLibraryNotSafe) {
        text = QCoreApplication::translate("HostProblems", "The packet-socket capability is not given to %1: its library %2 can be changed by users other "
                  "than the administrator.")
                   .arg(arg(1), arg(2));
    } else if (code == kLibrariesUnknown) {
        text = QCoreApplication::translate("HostProblems", "The packet-socket capability is not given to %1: its libraries could not be listed.").arg(arg(1));
    } else if (code == kNeedsAdministrator) {
        text = QCoreApplication::translate("HostProblems", "This step needs administrator rights.");
    } else if (code == kNoAdapter) {
        text = QCoreApplication::translate("HostProblems", "%1 is not a network adapter of this computer.").arg(arg(1));
    } else if (code == kVirtualLink) {
        // The kind may be empty, or its field gone after describe trims a trailing tab; both read
        // as empty here and give the sentence without brackets.
        text = arg(2).isEmpty()
                   ? QCoreApplication::translate("HostProblems", "%1 is a virtual link, not a network adapter: jumbo frames and buffers are "
                                                 "set on the network adapter the camera is connected to.")
                         .arg(arg(1))
                   : QCoreApplication::translate("HostProblems", "%1 is a virtual link (%2), not a network adapter: jumbo frames and buffers "
                                                 "are set on the network adapter the camera is connected to.")
                         .arg(arg(1), arg(2));
    } else if (code == kBadValue) {
        text = QCoreApplication::translate("HostProblems", "%1 cannot be %2.").arg(arg(1), arg(2));
    } else if (code == kNicRefused) {
        text = QCoreApplication::translate("HostProblems", "The adapter %1 refused the change: %2")
                   .arg(arg(1), systemErrorText(arg(2)));
    } else if (code == kNoNetworkAdministration) {
        text = QCoreApplication::translate("HostProblems", "%1 was not changed: the helper may not change network adapters here. It runs "
                                           "without network administration (the NET_ADMIN capability), as in a container "
                                           "that is not given it.")
                   .arg(arg(1));
    } else if (code == kLastsUntilReboot) {
        text = QCoreApplication::translate("HostProblems", "The change to %1 lasts until the computer restarts: NetworkManager does not manage this adapter, "
                  "so set it in the adapter's network configuration to keep it.")
                   .arg(arg(1));
    } else if (code == kKeptByNetworkManager) {
        text = QCoreApplication::translate("HostProblems", "The change to %1 is also kept in its NetworkManager connection, so it lasts.").arg(arg(1));
    } else {
        // Text that is no report passes through with its tabs turned into spaces.
        text = f.join(QLatin1Char(' '));
    }
    return text;
}

QString describe(const QString& lines)
{
    QStringList texts;
    // Empty lines, such as the one after a final line break, are skipped. Trimming also removes a
    // carriage return left at the end of a line.
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        texts << describeLine(line.trimmed());
    return texts.join(QLatin1Char('\n'));
}

}  // namespace HostProblems
