#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

namespace kolmo::test {

// How the programs that write workbooks store a date-time's serial number in its cell.
enum class SerialWriter {
    Fifteen,            // fifteen significant digits, correctly rounded
    LibreOffice,        // the double's shortest form rounded half up to fifteen digits: a double rounding
    LibreOfficeTyped,   // those digits of LibreOffice's own date-time (typed, an ODS's date value)
    PythonRepr,         // Python's shortest form that reads back as the same double, as str() gives it
    Printf16,           // "%.16G" (XlsxWriter; openpyxl's "%.16g" differs only in the exponent's letter)
    Printf17,           // "%.17G"
    Gnumeric,           // its long double of days plus seconds over 86,400, "%.21Lg" (mostly 20 or 21 digits)
};
const QList<SerialWriter>& serial_writers();
const char* serial_writer_name(SerialWriter w);

// The serial of a date-time as Python's writers reckon it, days plus seconds over 86,400:
// `day` whole days, `second` of the day, `micro` microseconds.
double python_serial(int day, int second, int micro);
// The serial XlsxWriter (and pandas through it) reckons: the days from 1899-12-31 plus seconds
// over 86,400, then one more for the 1900 leap day past serial 59.
double xlsxwriter_serial(int day, int second, int micro);
// The serial LibreOffice reckons for a date-time of its own: hours over 24, minutes over 1,440,
// seconds over 86,400 and nanoseconds over 8.64e13 added to the days in turn.
double libreoffice_serial(int day, int second, int micro);

// A number text held without the heap, which the every-second tables make by the million.
struct SerialText {
    std::array<char, 40> chars{};
    int size = 0;
    QByteArrayView view() const { return QByteArrayView(chars.data(), size); }
    bool operator==(const SerialText& o) const { return view() == o.view(); }
};

// The text a writer stores for the serial (Gnumeric: for the long double of that double).
SerialText written_serial(double serial, SerialWriter w);
// The text a writer stores for a typed date-time, as python_serial's arguments.
SerialText typed_serial(int day, int second, int micro, SerialWriter w);

// A number text's significant digits, leading and trailing zeros left out, and the power of ten of
// its last ("45352.02430555555": 16 digits, last -11).
struct Significant {
    int count = 0;
    int last = 0;
};
Significant significant(QByteArrayView text);

// The same as one text, "4535202430555555e-11", so that texts of the same digits in other forms
// compare equal.
QByteArray significant_digits(QByteArrayView text);

// The nearest whole unit of 10^unit_exponent microseconds of a serial number text, counted from the
// start of its day `day`, from its exact decimal value, half up; `tie` when the value lies exactly
// halfway.
struct NearestUnits {
    long long units = 0;
    bool tie = false;
};
NearestUnits nearest_units(QByteArrayView text, int day, int unit_exponent);

} // namespace kolmo::test
