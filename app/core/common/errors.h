#pragma once

#include <QString>
#include <exception>
#include <string>

namespace kovalta {

// Every failure the application reports derives from AppError; screens show
// toString(), the text form users and logs see.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : _message(std::move(message)), _utf8(_message.toStdString()) {}
    const QString& message() const { return _message; }
    virtual QString toString() const { return _message; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _message;
    std::string _utf8;
};

class StateError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
};

class GenericException : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

class ArgumentError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

class FormatError : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

class FileSystemError : public AppError {
public:
    FileSystemError(QString message, QString path) : AppError(std::move(message)), _path(std::move(path)) {}
    const QString& path() const { return _path; }
    QString toString() const override {
        return QStringLiteral("FileSystemException: %1, path = '%2'").arg(message(), _path);
    }

private:
    QString _path;
};

// A request that never got an answer (refused, reset, timed out). The text
// form is the platform's own description.
class NetworkError : public AppError {
public:
    using AppError::AppError;
};

// Text form of anything caught at a boundary, for messages and logs.
QString errorText(const std::exception& e);

}  // namespace kovalta
