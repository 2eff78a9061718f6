#pragma once
// The suite's search component ("Brevo_Search.General") from its own library, as the
// program creates it, for a case whose test program registers a stand-in for it in other
// cases: the library the class table names is loaded, and its factory registered in the
// stand-in's place (until a case registers a stand-in again).
#include <gtest/gtest.h>

#include <QLibrary>

#include "platform/com/Com.h"

namespace testsupport {

inline void useTheSearchComponent() {
    using Create = QObject* (*)(const char*);
    static const Create create = [] {
        QLibrary library(com::classServer(QStringLiteral("Brevo_Search.General")));  // stays loaded
        return library.load() ? reinterpret_cast<Create>(library.resolve("ComCreateObject")) : nullptr;
    }();
    ASSERT_NE(create, nullptr) << "no search component's library in the class table";
    com::registerClass(QStringLiteral("Brevo_Search.General"), QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}"),
                       [] { return create("Brevo_Search.General"); });
}

}  // namespace testsupport
