/*
 * Defines the expense catalogue as literal lists, plus a lookup that returns a reference into it.
 */
#include "core/constants/app_constants.h"

namespace kovalta {

using namespace Qt::Literals::StringLiterals;

const QStringList AppConstants::expenseCategories = {
    u"Alimentos"_s, u"Combustible"_s, u"Transporte"_s, u"Hospedaje"_s, u"Otros"_s,
};

// QMap orders its keys alphabetically, so drop-down order comes from expenseCategories, not from
// this map.
const QMap<QString, QStringList> AppConstants::expenseSubcategories = {
    {u"Alimentos"_s, {u"DESAYUNO"_s, u"COMIDA"_s, u"CENA"_s, u"DESPENSA / AGUA / OTROS"_s}},
    {u"Combustible"_s, {u"IDA Y REGRESO"_s, u"LOCAL / TRASLADOS"_s, u"RECARGA COMPLEMENTARIA"_s}},
    {u"Transporte"_s,
     {u"CASETA IDA"_s, u"CASETA REGRESO"_s, u"CASETA LOCAL"_s, u"UBER / TAXI / DIDI"_s, u"BOLETO (AUTOBÚS / AVIÓN)"_s,
      u"ESTACIONAMIENTO"_s}},
    {u"Hospedaje"_s, {u"NOCHE DE HOTEL"_s, u"ESTANCIA COMPLETA"_s, u"IMPUESTOS HOSPEDAJE (ISH)"_s}},
    {u"Otros"_s,
     {u"IMPREVISTOS / EMERGENCIAS"_s, u"HERRAMIENTAS / CONSUMIBLES"_s, u"MATERIALES DE TRABAJO"_s, u"LAVANDERÍA"_s,
      u"GASTO MENOR NO DEDUCIBLE"_s}},
};

// Both possible answers are statics, so the returned reference stays valid for the life of the
// program; "alimentos" in lower case gets the fallback.
const QStringList& AppConstants::getSubcategoriesFor(const QString& category) {
    static const QStringList fallback = {u"GENERAL"_s};
    const auto found = expenseSubcategories.constFind(category);
    return found != expenseSubcategories.constEnd() ? *found : fallback;
}

}  // namespace kovalta
