#ifndef XMLTR_TESTING_CYRILLIC_WORDS_TESTUTIL_H_
#define XMLTR_TESTING_CYRILLIC_WORDS_TESTUTIL_H_

// The Russian words the tests use as sample text, in UTF-8 and, where a test
// needs it, in code page 1251, each named as it sounds: Да, Нет, мир, Привет,
// Открыть, Отмена, Сохранить, Ошибка. Macros, so that they join the literals
// beside them.

#define DA "\xD0\x94\xD0\xB0"
#define NET "\xD0\x9D\xD0\xB5\xD1\x82"
#define MIR "\xD0\xBC\xD0\xB8\xD1\x80"
#define MIR_1251 "\xEC\xE8\xF0"
#define PRIVET "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
#define PRIVET_1251 "\xCF\xF0\xE8\xE2\xE5\xF2"
#define OTKRYT "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C"
#define OTMENA "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB0"
#define SOHRANIT "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C"
#define OSHIBKA "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"
#define OSHIBKA_1251 "\xCE\xF8\xE8\xE1\xEA\xE0"

#endif  // XMLTR_TESTING_CYRILLIC_WORDS_TESTUTIL_H_
