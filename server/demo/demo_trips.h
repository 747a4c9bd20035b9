#pragma once

#include "store/records.h"

namespace kovalta::server {

struct ServerContext;

struct DemoPeople {
    CompanyRecord company;
    UserRecord accountant;
    UserRecord collaborator;
};

// A few trips (active, past its end, closed after a reopening) with expenses in
// the five categories and their receipts: CFDI 4.0 invoices, PDFs and photos.
void seedDemoTrips(ServerContext& server, const DemoPeople& people);

}  // namespace kovalta::server
