#pragma once

#include <QString>

// When this program was built, as the compiler writes it ("Mar  6 2017", "11:20:02").
namespace BuildStamp {

QString Date();
QString Time();

// The main window's title for a status text.
QString Title(const QString& statusText);
QString Title(const QString& date, const QString& time, const QString& statusText);

}  // namespace BuildStamp
