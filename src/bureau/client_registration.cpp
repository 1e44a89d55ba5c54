/*
 * Copies one CLIENT record into the bureau's registration queue files under a single transaction.
 * registerClient fetches the record by its number and passes it to queueClientRegistration, which
 * fills and adds the rows file by file and stops at the first refusal.
 */
#include "bureau/client_registration.h"

#include "bureau/queue_rows.h"
#include "store/file.h"

namespace tova::bureau {

store::Status queueClientRegistration(store::Database& db, const rec::CLIENT& c, DayNumber today, ClockCount now,
                                      std::string& failedFile, BlankAddressLine2 line2) {
    // The returns before commit leave the frame uncommitted, so a refused employer row also takes
    // back the client, address and telephone rows.
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    // Notes the refusing file's label on the spot, so the steps below need only pass the status
    // on.
    auto add = [&failedFile](auto& file) {
        auto st = file.add();
        if (!st) failedFile = file.label();
        return st;
    };

    store::File<rec::C5REG_CL> client(db);
    startRow(client.rec, today, now);
    client.rec.IDENTITY_NUMBER = c.ID_NUMBER.str();
    client.rec.SURNAME = c.SURNAME.str();
    client.rec.NAME = c.FIRSTNAME.str();
    client.rec.CLIENT_NO = c.CLIENT_ID.str();
    if (auto st = add(client); !st) return st;

    store::File<rec::C5REG_AD> address(db);
    startRow(address.rec, today, now);
    address.rec.IDENTITY_NUMBER = c.ID_NUMBER.str();
    address.rec.ADDRESS_LINE_1 = c.H_ADDR1.str();
    // With "A" in H_ADDR1 and H_ADDR2 blank, RepeatLine1 sends "A" on both lines and KeepBlank
    // leaves the second blank; a filled H_ADDR2 goes as it is either way.
    address.rec.ADDRESS_LINE_2 =
        c.H_ADDR2.blank() && line2 == BlankAddressLine2::RepeatLine1 ? c.H_ADDR1.str() : c.H_ADDR2.str();
    address.rec.ADDRESS_LINE_3 = c.H_ADDR3.str();
    address.rec.ADDRESS_POSTAL_CODE = std::to_string(c.H_CODE);
    address.rec.ADDRESS_TYPE = "H";
    if (auto st = add(address); !st) return st;

    store::File<rec::C5REG_TE> phones(db);
    const std::pair<std::string, const char*> numbers[] = {
        {c.PHONE_HOME.str(), "H"}, {c.PHONE_WORK.str(), "W"}, {c.PHONE_CELL.str(), "C"}};
    for (const auto& [number, type] : numbers) {   // written whether filled in or not
        startRow(phones.rec, today, now);
        phones.rec.IDENTITY_NUMBER = c.ID_NUMBER.str();
        phones.rec.TELEPHONE_NO = number;
        phones.rec.TELEPHONE_TYPE = type;
        if (auto st = add(phones); !st) return st;
    }

    store::File<rec::C5REG_EM> employer(db);
    startRow(employer.rec, today, now);
    employer.rec.IDENTITY_NUMBER = c.ID_NUMBER.str();
    employer.rec.EMPLOYER_NAME = c.EMPLOYER.str();
    if (auto st = add(employer); !st) return st;

    auto st = frame.commit();
    // A commit fails for the rows as a whole, so the first file's name stands for them.
    if (!st) failedFile = "C5REG_CL";
    return st;
}

store::Status registerClient(store::Database& db, const Session& session, const std::string& clientId,
                             std::string& failedFile) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = clientId;
    // Read before the transaction opens, so failing here touches no queue file.
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st) {
        failedFile = clients.label();
        return st;
    }
    return queueClientRegistration(db, clients.rec, session.today(), session.clock(), failedFile);
}

}  // namespace tova::bureau
