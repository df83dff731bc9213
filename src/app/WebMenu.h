#pragma once
// The window's "Web" menu: the addresses of the phones' pages and of the
// big-screen board, as the operator types them into a phone or the TV's
// browser; a click opens the page on this PC, another copies the board's
// address.

class QMenuBar;
class QUrl;

// pages: the web server's "http://host:port/"; empty when the station runs
// without its pages.
void AddWebMenu(QMenuBar *menus, const QUrl &pages);
