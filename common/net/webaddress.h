#ifndef WEBADDRESS_H
#define WEBADDRESS_H

#include <QUrl>

// Which addresses the program may fetch from. Addresses come from settings,
// scripts, index files and replies: they are checked here before anything
// is sent, so that no reply reaches file:, qrc:, data: or ftp:.
class CWebAddress
{
public:
    // http or https with a host.
    static bool isWeb(const QUrl &url);
    // https anywhere, or plain http to this machine (localhost or a loopback
    // address): what may carry code, packages or credentials.
    static bool isSecure(const QUrl &url);
};

#endif // WEBADDRESS_H
