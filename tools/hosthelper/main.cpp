// dorv-host-helper: everything of the suite that needs the administrator, and nothing else.
// Installed root-owned under libexec and started through pkexec (its polkit policy names it) or
// sudo. It takes only these command lines, checks every word before it acts, and acts on this
// machine alone:
//   install-gige | uninstall-gige | install-usb | uninstall-usb
//   set-mtu <interface> <mtu>
//   set-rings <interface> <receive> <transmit>
// It prints its reports (HostProblems, one a line) on its output, for the calling program to
// show in the user's language (as English sentences when the output is a terminal), and ends with 0 when everything was done, 2 when something
// failed or was refused, 64 for a command line it does not take.
#include "CameraHostSetup.h"
#include "HostProblems.h"
#include "NicHostSetup.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kFailed = 2;
constexpr int kUsage = 64;

int finish(bool done, const QString& reports)
{
    // Someone who started it at a terminal (with sudo) reads sentences; a program reads codes.
    const QString text = ::isatty(STDOUT_FILENO) ? HostProblems::describe(reports) : reports;
    if (!text.isEmpty())
        std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    return done ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    // Nothing of the caller's environment steers the helper or the programs it runs.
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::setenv("LC_ALL", "C", 1);
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);

    CameraHostSetup::Operation operation = CameraHostSetup::InstallGige;
    const bool hostOperation = words.size() == 1 && CameraHostSetup::operationFromWord(words.first(), &operation);
    const bool mtu = words.size() == 3 && words.first() == QLatin1String("set-mtu");
    const bool rings = words.size() == 4 && words.first() == QLatin1String("set-rings");
    if (!hostOperation && !mtu && !rings) {
        std::fputs("usage: dorv-host-helper install-gige|uninstall-gige|install-usb|uninstall-usb\n"
                   "       dorv-host-helper set-mtu <interface> <mtu>\n"
                   "       dorv-host-helper set-rings <interface> <receive> <transmit>\n",
                   stderr);
        return kUsage;
    }
    if (::geteuid() != 0)
        return finish(false, HostProblems::encode(HostProblems::kNeedsAdministrator));

    QCoreApplication app(argc, argv);
    QString reports;
    if (hostOperation) {
        // The machine itself, and the installed client beside the other installed programs.
        CameraHostSetup setup(QStringLiteral("/"), QStringLiteral(DORV_CLIENT_INSTALL_PATH));
        const bool done = setup.apply(operation, &reports);
        return finish(done, reports);
    }
    NicHostSetup nic;
    const bool done = mtu ? nic.setMtu(words.at(1), words.at(2), &reports)
                          : nic.setRings(words.at(1), words.at(2), words.at(3), &reports);
    return finish(done, reports);
}
