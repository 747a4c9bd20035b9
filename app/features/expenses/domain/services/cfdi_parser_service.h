#pragma once

#include "core/common/errors.h"
#include "core/platform/platform.h"
#include "features/expenses/domain/services/cfdi_invoice_data.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace kovalta {

enum class CfdiErrorCode { emptyFile, malformedXml, notCfdi };

// "emptyFile", "malformedXml", "notCfdi".
QString cfdiErrorCodeName(CfdiErrorCode code);

class CfdiParserException : public AppError {
public:
    CfdiParserException(CfdiErrorCode code, QString message, std::optional<QString> details = std::nullopt)
        : AppError(std::move(message)), _code(code), _details(std::move(details)) {}
    CfdiErrorCode code() const { return _code; }
    const std::optional<QString>& details() const { return _details; }
    // The message, or "message (details)".
    QString toString() const override;

private:
    CfdiErrorCode _code;
    std::optional<QString> _details;
};

// Reads CFDI invoices of any version, with or without namespace prefixes,
// and guesses the expense category. Stateless: one instance serves everybody.
class CfdiParserService {
public:
    static const CfdiParserService& instance();

    // Far beyond any real invoice (tens of kilobytes); a file picked by mistake
    // must not take the whole memory of the machine.
    static constexpr qint64 kMaxXmlBytes = 64 * 1024 * 1024;

    // Reads the file from its path when one exists there, else the picked
    // content; strict UTF-8. Read failures throw malformedXml.
    QCoro::Task<CfdiInvoiceData> parsePickedFile(platform::PickedFile file) const;

    // Synchronous read of a file on disk, for the command-line reader.
    CfdiInvoiceData parseLocalFile(const QString& path) const;

    // Throws CfdiParserException for empty, malformed or non-CFDI text;
    // every other gap ends up in datosFaltantes.
    CfdiInvoiceData parseXmlString(const QString& xml, const QString& sourcePath) const;
    // The same text as the file holds it: strict UTF-8, a leading byte-order
    // mark dropped; invalid bytes throw the read-failure malformedXml. Files
    // are read this way, without a detour through UTF-16.
    CfdiInvoiceData parseXmlString(std::string_view utf8, const QString& sourcePath) const;

    // Strict UTF-8 (a leading byte-order mark is dropped); throws the
    // read-failure malformedXml.
    static QString decodeXmlBytes(const QByteArray& bytes);

private:
    // Parses UTF-8 without a byte-order mark in place; syntax errors point into `original`.
    static void _load(pugi::xml_document& document, char* buffer, std::size_t size, std::string_view original);
    CfdiInvoiceData _parseDocument(const pugi::xml_node& document, const QString& sourcePath) const;

    static pugi::xml_node _findElement(const pugi::xml_node& parent, std::string_view name);
    static pugi::xml_node _findDescendant(const pugi::xml_node& element);
    using AttributeCandidates = std::initializer_list<std::string_view>;
    static std::optional<std::string_view> _getAttribute(const pugi::xml_node& element, AttributeCandidates candidates);
    // Several attributes, each found as _getAttribute finds it, in one pass
    // over the element's. One distinct name per attribute: names match
    // ignoring case, so a candidate that differs from another only in case
    // finds nothing that one has not.
    template <std::size_t N>
    static std::array<std::optional<std::string_view>, N> _getAttributes(const pugi::xml_node& element,
                                                                         const std::array<std::string_view, N>& names);

    // What the rules need of the lower-cased issuer and line items: which of
    // their words it holds (one bit per word, looked up in a single pass).
    struct SearchText {
        std::uint64_t wordsFound = 0;
    };
    static SearchText _buildSearchText(const std::vector<CfdiConcept>& concepts,
                                       std::optional<std::string_view> nombreEmisor,
                                       std::optional<std::string_view> rfcEmisor);
    static QString _inferCategoryFromText(const SearchText& searchText);
    static QString _inferSubcategory(const QString& category, const SearchText& searchText);
};

}  // namespace kovalta
