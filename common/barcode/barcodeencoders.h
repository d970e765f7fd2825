#ifndef BARCODEENCODERS_H
#define BARCODEENCODERS_H

#include <QtGlobal>

// Encoders of the linear symbologies. Each takes the text as a
// NUL-terminated byte string (UTF-8) and yields a string of symbol
// characters of the symbology's table (Interleaved 2 of 5: module values 0
// and 1). Characters the symbology cannot carry are dropped, or pass through
// without a pattern (Code 39, Code 128).
//
// Result 0 on success: out receives a new array of exactly outLength bytes,
// without a terminating NUL, which the caller frees with delete[].
// Result 1 when text is null or empty: nothing is allocated.
int Code128b(const char *text, char *&out, qint64 &outLength);
int Code39(const char *text, char *&out, qint64 &outLength);
int Code93(const char *text, char *&out, qint64 &outLength);
int Codabar(const char *text, char *&out, qint64 &outLength);
int Interleaved2of5(const char *text, char *&out, qint64 &outLength);
int MSI(const char *text, char *&out, qint64 &outLength);
int Postnet(const char *text, char *&out, qint64 &outLength);
int EAN8(const char *text, char *&out, qint64 &outLength);
int EAN13(const char *text, char *&out, qint64 &outLength);
int UPCa(const char *text, char *&out, qint64 &outLength);

// Upper-cases the bytes a..z in place; returns text.
char *str_upr(char *text);

// The MSI modulo 10 check digit of a string of digits, as "0".."9".
char Calc_MSI_Check_Digit(const char *digits);

#endif // BARCODEENCODERS_H
