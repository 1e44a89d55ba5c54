// The dictionary checked against the system's file layouts: every file with its prefix,
// encryption, field count and keys; the key description texts used in the error messages;
// and the relations. (Every field of every layout is pinned by the golden list.)

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "dictionary/relations.h"

namespace tova::dict {
namespace {

// Each rule stands for two flags of a key. The first test splits them again: UA means unique and
// auto-numbered, DA auto-numbered only, U unique only and D neither.
enum Rule { U, D, UA, DA };  // unique, duplicates, unique auto-numbered, duplicates auto-numbered

// The expected form of one key, written as text so that a row can be read against the file layout
// without looking up field numbers.
struct KeyRow {
    const char* name;
    // Compared letter by letter, because it appears in error messages. It cannot be worked out
    // from the prefix: C5ERROR has the prefix "C5E" but the texts "C5e:By_Client" and
    // "C5e:By_Unique".
    const char* description;
    Rule rule;
    // The order of the components counts. "SURNAME,INITIALS" sorts by surname first, and the same
    // two names the other way round would be a different key.
    const char* parts;  // "A,B,-C": '-' marks a descending component
};

// The expected form of one file. Files are looked up by label, so their order in the table does
// not matter, but the keys of a file are compared by position and must stand in the dictionary's
// order.
struct FileRow {
    const char* label;
    // Prefixes are not unique, so a file cannot be looked up by its prefix alone: C5BATCH and
    // BATCH_TEXT share "C5B", and five of the local CSV files share "ACF".
    const char* prefix;
    FileKind kind;
    // Also filled in for local files. NEW_CLIENT is marked as encrypted here but is absent from
    // kEncrypted, which covers store files alone.
    bool encrypted;
    // Just the number of fields, so adding or dropping one in the dictionary means changing this
    // figure too.
    std::size_t fields;
    // Left empty for a file without keys. The test then insists that the dictionary declares none
    // either.
    std::vector<KeyRow> keys;
};

// Short names for the three kinds, which keep each row of the table on one line.
constexpr FileKind Store = FileKind::Store;
constexpr FileKind Remote = FileKind::Remote;
constexpr FileKind Local = FileKind::Local;

// A file added to the dictionary needs a row here, or the closing loop of the first test fails. A
// new store file also changes the count of 71 in the second test, its keys need their texts in
// kDescriptions, and if it is encrypted its label belongs in kEncrypted.
const std::vector<FileRow> kFiles = {
    {"CONFIG", "CON", Store, true, 20, {}},
    {"BUSERS", "BUSE", Store, true, 60, {{"KEYCODE", "BUse:KeyCode", UA, "CODE"}, {"KEYUSERNAME", "BUse:KeyUserName", U, "USERNAME"}, {"KEYPASSWORD", "BUse:KeyPassword", U, "PASSWORD"}, {"BY_IDNUMBER", "BUse:By_IDNumber", U, "IDNUMBER"}}},
    {"BRANCH", "BRA", Store, false, 8, {{"BY_BRANCHID", "Bra:By_BranchID", U, "BRANCH_ID"}}},
    {"BDETAL", "BDE", Store, false, 15, {}},
    {"AUDIT", "AUD", Store, false, 9, {{"BY_CLIENTID", "Aud:By_ClientID", D, "CLIENT_ID"}, {"BY_DATE", "Aud:By_Date", D, "DATE"}}},
    {"BALANCE", "BAL", Store, false, 3, {{"KEYENTITY", "Bal:KeyEntity", U, "ENTITY"}}},
    {"CON_DATA", "CDA", Store, false, 1, {}},
    {"CLIENT", "CLI", Store, true, 96, {{"BY_NUMBER", "Cli:By_Number", UA, "NUMBER"}, {"BY_CLIENT", "Cli:By_Client", U, "CLIENT_ID"}, {"BY_NAME", "Cli:By_Name", D, "SURNAME,INITIALS"}, {"BY_EMPLOYER", "Cli:By_Employer", D, "EMPLOYER,SURNAME,INITIALS"}, {"BY_IDNUMBER", "Cli:By_IDNumber", D, "ID_NUMBER"}, {"BY_BRANCH_CODE", "Cli:By_Branch_Code", D, "BRANCH_CODE,SURNAME,FIRSTNAME"}}},
    {"EMPLOYER", "EMP", Store, false, 19, {{"BY_NAME", "Emp:By_Name", U, "NAME"}}},
    {"HOLIDAY", "HOL", Store, false, 2, {{"BY_DATE", "Hol:By_Date", U, "DATE"}}},
    {"EXPENSES", "EXP", Store, false, 6, {{"BY_NAME", "Exp:By_Name", U, "NAME"}}},
    {"LANGUAGE", "LAN", Store, false, 1, {{"BY_NAME", "Lan:By_Name", U, "NAME"}}},
    {"POSTAL", "POS", Store, false, 4, {{"BY_TOWN", "Pos:By_Town", D, "TOWN"}, {"BY_SUBURB", "Pos:By_Suburb", D, "SUBURB"}, {"BY_POSTALCODE", "Pos:By_PostalCode", D, "POSTAL"}, {"BY_STRCODE", "Pos:By_StrCode", D, "STREET"}}},
    {"TOPUP", "TOP", Store, false, 2, {{"KEYCLIENT_ID", "Top:KeyClient_ID", U, "CLIENT_ID"}}},
    {"XCHILD", "CHI", Store, false, 6, {{"BY_CLIENT", "Chi:By_Client", D, "CLIENT_ID"}}},
    {"UNITY", "UNI", Store, false, 10, {{"BY_XACTIVE", "Uni:By_XActive", D, "XACTIVE"}, {"BY_SENT", "Uni:By_Sent", D, "SENT"}, {"BY_CLIENT", "Uni:By_Client", U, "CLIENT_ID"}}},
    {"UNPOL", "UNP", Store, false, 3, {{"BY_POLICY", "Unp:By_Policy", U, "UNPOL"}}},
    {"INSURE", "INS", Store, true, 11, {{"BY_CLIENT_ID", "Ins:By_Client_ID", D, "CLIENT_ID"}, {"BY_CLIENT_LOAN", "Ins:By_Client_Loan", U, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ACTION_DATE"}, {"BY_TYPE", "Ins:By_Type", D, "INS_TYPE"}}},
    {"LOANS", "LOA", Store, true, 68, {{"BY_CLIENT", "Loa:By_Client", U, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_STATUS", "Loa:By_Status", D, "STATUS,WRITEOFF_DATE"}}},
    {"QLOANS", "QLOA", Store, true, 71, {{"BY_CLIENT", "QLoa:By_Client", U, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_STATUS", "QLoa:By_Status", D, "STATUS,WRITEOFF_DATE"}}},
    {"ORIGLOAN", "OLOA", Store, true, 65, {{"BY_CLIENT", "OLoa:By_Client", U, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_STATUS", "OLoa:By_Status", D, "STATUS,WRITEOFF_DATE"}}},
    {"AFFACT", "AFC", Store, true, 69, {{"BY_CLIENT", "Afc:By_Client", U, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}}},
    {"SCHEDULE", "SCH", Store, true, 25, {{"BY_CLIENT", "Sch:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_DATE", "Sch:By_Date", D, "ZDATE,CLIENT_ID"}, {"BY_UNIQUE", "Sch:By_Unique", D, "BRANCH_ID,ZUNIQUE"}}},
    {"ADJKEEP", "ADK", Store, true, 19, {{"BY_CLIENT", "Adk:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_UNIQUE", "Adk:By_Unique", U, "BRANCH_ID,ZUNIQUE"}}},
    {"ORIGSCED", "OSCH", Store, true, 25, {{"BY_CLIENT", "OSch:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "OSch:By_Date", D, "ZDATE,CLIENT_ID"}, {"BY_UNIQUE", "OSch:By_Unique", U, "BRANCH_ID,ZUNIQUE"}}},
    {"QSCHED", "QSCH", Store, true, 24, {{"BY_CLIENT", "QSch:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "QSch:By_Date", D, "ZDATE,CLIENT_ID"}, {"BY_UNIQUE", "QSch:By_Unique", U, "BRANCH_ID,ZUNIQUE"}}},
    {"TEMSCH", "TSCH", Store, true, 25, {{"BY_CLIENT", "TSch:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,DATE,AMOUNT"}}},
    {"PRESCHED", "PSC", Store, false, 18, {{"BY_CLIENT", "Psc:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}}},
    {"NREPAY", "NRE", Store, false, 18, {{"BY_CLIENT", "Nre:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}}},
    {"TRANSACT", "TRA", Store, true, 32, {{"BY_CLIENT", "Tra:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "Tra:By_Date", D, "ZDATE"}, {"BY_TYPE", "Tra:By_Type", D, "TYPE,ZDATE"}, {"BY_EXPENSE", "Tra:By_Expense", D, "EXPENSE"}, {"BY_UNIQUE", "Tra:By_Unique", U, "BRANCH_ID,ZUNIQUE"}, {"BY_STATUS", "Tra:By_Status", D, "STATUS"}}},
    {"PAID", "PAI", Store, true, 30, {{"BY_CLIENT", "Pai:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_UNIQUE", "Pai:By_Unique", U, "BRANCH_ID,ZUNIQUE"}}},
    {"CSTAT", "CSTA", Store, true, 14, {{"BY_CLIENT", "CSta:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "CSta:By_Date", D, "ZDATE"}, {"BY_TYPE", "CSta:By_Type", D, "TYPE,ZDATE"}, {"BY_UNIQUE", "CSta:By_Unique", D, "BRANCH_ID,ZUNIQUE"}, {"BY_STATUS", "CSta:By_Status", D, "STATUS"}, {"BY_ALL", "CSta:By_All", U, "CLIENT_ID,LOAN_NO,ZDATE,TYPE"}}},
    {"PENINT", "PEI", Store, true, 11, {{"BY_CLIENT", "Pei:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}}},
    {"LAY2DEP", "LAY", Store, true, 12, {{"BY_CLIENT", "Lay:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "Lay:By_Date", D, "ZDATE"}, {"BY_UNIQUE", "Lay:By_Unique", U, "BRANCH_ID,ZUNIQUE"}}},
    {"SALENO", "SNO", Store, true, 9, {{"BY_CLIENT", "Sno:By_Client", D, "CLIENT_ID,LOAN_NO"}, {"BY_UNIQUE", "Sno:By_Unique", D, "BRANCH_ID,UNIQUE"}}},
    {"C5ENQ_GL", "C5EG", Store, false, 34, {{"BY_CLIENT_ID", "C5EG:By_Client_ID", D, "CLIENT_ID,LOAN_TYPE"}}},
    {"C5ENQ_CL", "C5EC", Store, false, 10, {}},
    {"C5NLR_LR", "C5NL", Store, false, 31, {{"BY_CLIENT", "C5NL:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE1"}, {"BY_JOBID", "C5NL:By_JobID", D, "JOBID,REFERENCE_NO"}, {"BY_UNIQUE", "C5NL:By_Unique", U, "ZUNIQUE"}}},
    {"C5NLR_LC", "C5NC", Store, false, 14, {{"BY_JOBID", "C5NC:By_JobID", D, "JOBID,REFERENCE_NO"}, {"BY_UNIQUE", "C5NC:By_Unique", U, "ZUNIQUE"}}},
    {"C5NLR_BB", "C5NB", Store, false, 70, {{"BY_JOBID", "C5NB:By_JobID", D, "JOBID,REFERENCE_NO"}, {"BY_UNIQUE", "C5NB:By_Unique", U, "ZUNIQUE"}}},
    {"C5REG_CL", "C5RC", Store, false, 13, {}},
    {"C5REG_AD", "C5RA", Store, false, 15, {}},
    {"C5REG_TE", "C5RT", Store, false, 11, {}},
    {"C5REG_EM", "C5RE", Store, false, 10, {}},
    {"C5REG_LO", "C5RL", Store, false, 14, {}},
    {"C5REG_PA", "C5RP", Store, false, 14, {}},
    {"C5REG_P1", "C5R1", Store, false, 14, {{"BY_REFNO", "C5R1:By_RefNo", U, "LOAN_REF_NO"}}},
    {"C5UPD_CL", "C5UPC", Store, false, 14, {}},
    {"C5BATCH", "C5B", Store, false, 33, {{"BY_CLIENT", "C5B:By_Client", D, "CLIENT_ID"}}},
    {"C6NLR_LC", "C6NC", Store, false, 13, {{"BY_JOBID", "C6NC:By_JobID", D, "JOBID,REFERENCE_NO"}}},
    {"C6NLR_BB", "C6NB", Store, false, 69, {{"BY_JOBID", "C6NB:By_JobID", D, "JOBID,REFERENCE_NO"}}},
    {"C5EHIST", "C5H", Store, false, 7, {{"BY_DATE_TIME", "C5H:By_Date_Time", D, "DATE,TIME"}, {"BY_DATE_CLIENT", "C5H:By_Date_Client", D, "DATE,CLIENT_NO"}, {"BY_DATE_JOBID", "C5H:By_Date_JobID", D, "DATE,JOBID"}}},
    {"C5ERROR", "C5E", Store, false, 13, {{"BY_CLIENT", "C5e:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE"}, {"BY_UNIQUE", "C5e:By_Unique", U, "BRANCH_ID,UNIQUE"}}},
    {"C5JOBID", "C5J", Store, false, 5, {{"BY_JOBID", "C5J:By_JobID", D, "JOB_ID"}}},
    {"NLRHIST", "NLH", Store, false, 5, {{"BY_CLIENT_ID", "Nlh:By_Client_ID", D, "CLIENT_ID,LOAN_NO"}}},
    {"CLINLR", "NLR", Store, true, 6, {{"BY_CLIENT", "Nlr:By_Client", U, "CLIENT_ID,LOAN_TYPE"}}},
    {"MLCB", "MLC", Store, false, 4, {}},
    {"PROCFILE", "PRO", Store, false, 7, {{"BYNAME", "Pro:ByName", U, "NAME"}}},
    {"C5Resp", "C5RES", Remote, false, 16, {{"BY_JOBID", "C5Res:By_JobID", D, "JOBID,REFERENCE_NO"}, {"BY_UNIQUE", "C5Res:By_Unique", U, "ZUNIQUE"}}},
    {"STKMAS", "SMA", Store, true, 6, {{"BY_CODE", "Sma:By_Code", D, "CODE"}, {"BY_DESCRIP", "Sma:By_Descrip", D, "DESCRIP"}}},
    {"DEPAT", "DEP", Store, true, 1, {{"BY_NAME", "Dep:By_Name", U, "NAME"}}},
    {"STOCK", "STO", Store, true, 9, {{"BY_CODE", "Sto:By_Code", D, "CODE"}, {"BY_NUMBER", "Sto:By_Number", D, "-NUMBER"}, {"BY_DESCRIP", "Sto:By_Descrip", D, "DESCRIP"}, {"BY_DEPART", "Sto:By_Depart", D, "DEPART"}, {"BY_BRANCH", "Sto:By_Branch", D, "BRANCH"}, {"BY_STOCKCODE", "Sto:By_StockCode", D, "STOCKCODE"}}},
    {"STKHIS", "STH", Store, true, 5, {{"BY_STOCKCODE", "Sth:By_StockCode", D, "STOCKCODE"}}},
    {"SUPPLIER", "SUP", Store, true, 5, {{"BY_NAME", "Sup:By_Name", D, "NAME"}, {"BY_CODE", "Sup:By_Code", DA, "CODE"}}},
    {"INVH_S", "INVH_S", Store, true, 7, {{"BY_INVNO", "InvH_S:By_InvNo", U, "INVNO"}, {"BY_CODE", "InvH_S:By_Code", D, "CODE"}}},
    {"INVD_S", "INVD_S", Store, true, 8, {{"BY_INVNO", "InvD_S:By_InvNo", D, "INVNO"}}},
    {"PAYS", "PAYS", Store, true, 3, {{"BY_CODE", "PayS:By_Code", D, "CODE"}}},
    {"JNL_S", "JNLS", Store, true, 10, {{"BY_JNLNO", "JnlS:By_JnlNo", U, "JNLNO"}, {"BY_CODE", "JnlS:By_Code", D, "CODE"}, {"BY_INVNO", "JnlS:By_InvNo", D, "INVNO"}}},
    {"AGES_S", "AGE", Store, true, 8, {{"BY_CODE", "Age:By_Code", D, "CODE"}}},
    {"STATS", "STAS", Store, true, 8, {{"BY_CODE", "StaS:By_Code", D, "CODE"}, {"BY_DATE", "StaS:By_Date", D, "CODE,DATE"}}},
    {"INVH_C", "INVH_C", Store, true, 11, {{"BY_INVNO", "InvH_C:By_InvNo", U, "INVNO"}, {"BY_CLIENT", "InvH_C:By_Client", D, "CLIENT_ID"}}},
    {"INVD_C", "INVD_C", Store, true, 6, {{"BY_INVNO", "InvD_C:By_InvNo", D, "INVNO"}}},
    {"NEW_CLIENT", "NCLI", Local, true, 96, {{"BY_NUMBER", "NCli:By_Number", UA, "NUMBER"}, {"BY_CLIENT", "NCli:By_Client", U, "CLIENT_ID"}, {"BY_NAME", "NCli:By_Name", D, "SURNAME,INITIALS"}, {"BY_EMPLOYER", "NCli:By_Employer", D, "EMPLOYER,SURNAME,INITIALS"}, {"BY_IDNUMBER", "NCli:By_IDNumber", D, "ID_NUMBER"}, {"BY_BRANCH_CODE", "NCli:By_Branch_Code", D, "BRANCH_CODE,SURNAME,FIRSTNAME"}}},
    {"OLD_CLIENT", "ACLI", Local, true, 91, {{"BY_NUMBER", "ACli:By_Number", UA, "NUMBER"}, {"BY_CLIENT", "ACli:By_Client", U, "CLIENT_ID"}, {"BY_NAME", "ACli:By_Name", D, "SURNAME,INITIALS"}, {"BY_EMPLOYER", "ACli:By_Employer", D, "EMPLOYER,SURNAME,INITIALS"}, {"BY_IDNUMBER", "ACli:By_IDNumber", D, "ID_NUMBER"}, {"BY_BRANCH_CODE", "ACli:By_Branch_Code", D, "BRANCH_CODE,SURNAME,FIRSTNAME"}}},
    {"NEW_CSTAT", "NCSTA", Local, true, 14, {{"BY_CLIENT", "NCSta:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "NCSta:By_Date", D, "ZDATE"}, {"BY_TYPE", "NCSta:By_Type", D, "TYPE,ZDATE"}, {"BY_UNIQUE", "NCSta:By_Unique", D, "BRANCH_ID,ZUNIQUE"}, {"BY_STATUS", "NCSta:By_Status", D, "STATUS"}, {"BY_ALL", "NCSta:By_All", U, "CLIENT_ID,LOAN_NO,ZDATE,TYPE"}}},
    {"OLD_CSTAT", "ACSTA", Local, true, 14, {{"BY_CLIENT", "ACSta:By_Client", D, "CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE"}, {"BY_DATE", "ACSta:By_Date", D, "ZDATE"}, {"BY_TYPE", "ACSta:By_Type", D, "TYPE,ZDATE"}, {"BY_UNIQUE", "ACSta:By_Unique", D, "BRANCH_ID,ZUNIQUE"}, {"BY_STATUS", "ACSta:By_Status", D, "STATUS"}, {"BY_ALL", "ACSta:By_All", U, "CLIENT_ID,LOAN_NO,ZDATE,TYPE,DEBIT"}}},
    {"NLR_RESULT_TEXT", "CFN", Local, false, 1, {}},
    {"BUREAU_ANSWER_CSV", "CSV", Local, false, 14, {}},
    {"BATCH_TEXT", "C5B", Local, false, 1, {}},
    {"BUREAU_EXPORT_CSV", "SCL", Local, false, 10, {}},
    {"CREDIT_LIFE_CSV", "ACF", Local, false, 14, {}},
    {"FUNERAL_RETURN_CSV", "ACF", Local, false, 18, {}},
    {"FUNERAL_SPLIT_CSV", "ACF", Local, false, 7, {}},
    {"MONTHLY_FEES_CSV", "ACF", Local, false, 6, {}},
    {"CLIENT_LIST_CSV", "ACF", Local, false, 6, {}},
    {"FTP_SCRIPT_TEXT", "XFT", Local, false, 1, {}},
    {"BACKUP_MARKER_TEXT", "DUM", Local, false, 1, {}},
    {"CLIENT_EXPORT_CSV", "ICLI", Local, false, 96, {}},
    {"EMPLOYER_EXPORT_CSV", "IEMP", Local, false, 19, {}},
    {"EXPENSES_EXPORT_CSV", "IEXP", Local, false, 6, {}},
    {"INSURE_EXPORT_CSV", "IINS", Local, false, 11, {}},
    {"LOANS_EXPORT_CSV", "ILOA", Local, false, 68, {}},
    {"TRANSACT_EXPORT_CSV", "ITRA", Local, false, 32, {}},
    {"AFFACT_EXPORT_CSV", "IAFC", Local, false, 69, {}},
    {"CSTAT_EXPORT_CSV", "ICSTA", Local, false, 14, {}},
    {"LAY2DEP_EXPORT_CSV", "ILAY", Local, false, 12, {}},
    {"PAID_EXPORT_CSV", "IPAI", Local, false, 30, {}},
    {"SCHEDULE_EXPORT_CSV", "ISCH", Local, false, 25, {}},
};

// The description texts under which the keys of the store files and the remote table are
// registered, as the error messages show them.
const std::vector<std::string> kDescriptions = {
    "Afc:By_Client", "Age:By_Code", "Aud:By_ClientID", "Aud:By_Date", "Bal:KeyEntity",
    "Bra:By_BranchID", "BUse:KeyCode", "BUse:KeyUserName", "BUse:KeyPassword", "BUse:By_IDNumber",
    "C5B:By_Client", "C5H:By_Date_Time", "C5H:By_Date_Client", "C5H:By_Date_JobID",
    "C5EG:By_Client_ID", "C5e:By_Client", "C5e:By_Unique", "C5J:By_JobID", "C5NB:By_JobID",
    "C5NB:By_Unique", "C5NC:By_JobID", "C5NC:By_Unique", "C5NL:By_Client", "C5NL:By_JobID",
    "C5NL:By_Unique", "C5R1:By_RefNo", "C5Res:By_JobID", "C5Res:By_Unique", "C6NB:By_JobID",
    "C6NC:By_JobID", "Cli:By_Number", "Cli:By_Client", "Cli:By_Name", "Cli:By_Employer",
    "Cli:By_IDNumber", "Cli:By_Branch_Code", "Nlr:By_Client", "CSta:By_Client", "CSta:By_Date",
    "CSta:By_Type", "CSta:By_Unique", "CSta:By_Status", "CSta:By_All", "Dep:By_Name",
    "Emp:By_Name", "Exp:By_Name", "Hol:By_Date", "Ins:By_Client_ID", "Ins:By_Client_Loan",
    "Ins:By_Type", "InvD_C:By_InvNo", "InvD_S:By_InvNo", "InvH_C:By_InvNo", "InvH_C:By_Client",
    "InvH_S:By_InvNo", "InvH_S:By_Code", "JnlS:By_JnlNo", "JnlS:By_Code", "JnlS:By_InvNo",
    "Lan:By_Name", "Lay:By_Client", "Lay:By_Date", "Lay:By_Unique", "Loa:By_Client",
    "Loa:By_Status", "Nlh:By_Client_ID", "Nre:By_Client", "OLoa:By_Client", "OLoa:By_Status",
    "OSch:By_Client", "OSch:By_Date", "OSch:By_Unique", "Adk:By_Client", "Adk:By_Unique", "Pai:By_Client", "Pai:By_Unique",
    "PayS:By_Code", "Pei:By_Client", "Pos:By_Town", "Pos:By_Suburb", "Pos:By_PostalCode",
    "Pos:By_StrCode", "Psc:By_Client", "Pro:ByName", "QLoa:By_Client", "QLoa:By_Status",
    "QSch:By_Client", "QSch:By_Date", "QSch:By_Unique", "Sno:By_Client", "Sno:By_Unique",
    "Sch:By_Client", "Sch:By_Date", "Sch:By_Unique", "StaS:By_Code", "StaS:By_Date",
    "Sth:By_StockCode", "Sma:By_Code", "Sma:By_Descrip", "Sto:By_Code", "Sto:By_Number",
    "Sto:By_Descrip", "Sto:By_Depart", "Sto:By_Branch", "Sto:By_StockCode", "Sup:By_Name",
    "Sup:By_Code", "TSch:By_Client", "Top:KeyClient_ID", "Tra:By_Client", "Tra:By_Date",
    "Tra:By_Type", "Tra:By_Expense", "Tra:By_Unique", "Tra:By_Status", "Uni:By_XActive",
    "Uni:By_Sent", "Uni:By_Client", "Unp:By_Policy", "Chi:By_Client",
};

// The labels of the encrypted store files. The test sorts what it finds but not this list, so a
// new label has to go in at its alphabetical place.
const std::vector<std::string> kEncrypted = {
    "ADJKEEP", "AFFACT", "AGES_S", "BUSERS", "CLIENT", "CLINLR", "CONFIG", "CSTAT", "DEPAT", "INSURE",
    "INVD_C", "INVD_S", "INVH_C", "INVH_S", "JNL_S", "LAY2DEP", "LOANS", "ORIGLOAN", "ORIGSCED",
    "PAID", "PAYS", "PENINT", "QLOANS", "QSCHED", "SALENO", "SCHEDULE", "STATS", "STKHIS",
    "STKMAS", "STOCK", "SUPPLIER", "TEMSCH", "TRANSACT",
};

// Turns the components of a key back into the notation of the table, so both sides can be compared
// as text. The BY_STATUS key of LOANS gives "STATUS,WRITEOFF_DATE" and the BY_NUMBER key of STOCK
// gives "-NUMBER".
std::string partsText(const FileDef& f, const KeyDef& k) {
    std::string s;
    for (const KeyPart& p : k.parts) {
        // The text is empty only before the first component, so commas come between names and
        // never in front.
        if (!s.empty()) s += ',';
        if (p.descending) s += '-';
        // A component holds the position of its field in the file. With at(), a position outside
        // the list throws and fails the test instead of reading past the end.
        s += f.fields.at(static_cast<std::size_t>(p.field)).name;
    }
    return s;
}

// Gives a file that the test needs to exist. An unknown label throws with its name in the text,
// where using the null result of findFile would crash the whole test program.
const FileDef& file(const char* label) {
    const FileDef* f = findFile(label);
    if (!f) throw std::runtime_error(std::string("no file ") + label);
    return *f;
}

// Compares in both directions: each row of the table must match a declared file, and each declared
// file must have a row. One direction alone would miss either a lost file or an extra one.
TEST(DictionaryTable, EveryFileHasItsPrefixFieldsAndKeys) {
    for (const FileRow& row : kFiles) {
        SCOPED_TRACE(row.label);
        const FileDef* f = findFile(row.label);
        // The checks below read through this pointer, so a missing file has to stop the test here.
        // The rows after it are then not checked in that run.
        ASSERT_NE(f, nullptr);
        // The lookup ignores case, as the "c5resp" check in the next test shows, so the exact
        // spelling of the label needs a check of its own.
        EXPECT_EQ(f->label, row.label);
        EXPECT_EQ(f->prefix, row.prefix);
        EXPECT_EQ(f->kind, row.kind);
        EXPECT_EQ(f->encrypted, row.encrypted);
        EXPECT_EQ(f->fields.size(), row.fields);
        // Both key lists are read with the same index below, so a different number of keys has to
        // end the test before that loop.
        ASSERT_EQ(f->keys.size(), row.keys.size());
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            const KeyRow& want = row.keys[i];
            const KeyDef& k = f->keys[i];
            // Adds the key's name to the file's label in any failure message, since names such as
            // BY_CLIENT occur in many files.
            SCOPED_TRACE(want.name);
            EXPECT_EQ(k.name, want.name);
            EXPECT_EQ(k.description, want.description);
            // U and UA refuse duplicates, while D and DA allow them. Of the keys listed,
            // SUPPLIER's BY_CODE is the one that is auto-numbered and still allows duplicates.
            EXPECT_EQ(k.unique, want.rule == U || want.rule == UA);
            EXPECT_EQ(k.autoNumber, want.rule == UA || want.rule == DA);
            EXPECT_EQ(partsText(*f, k), want.parts);
        }
    }
    // Nothing is declared that the table above does not list.
    for (const FileDef* f : allFiles())
        EXPECT_TRUE(std::any_of(kFiles.begin(), kFiles.end(), [&](const FileRow& r) { return f->label == r.label; }))
            << f->label;
}

// Looks at the dictionary as a whole, where the test before goes file by file: how many store
// files there are, which of them are encrypted and which single table is remote.
TEST(DictionaryTable, StoreFilesRemoteTableAndEncryption) {
    std::vector<std::string> store, encrypted, remote;
    std::set<std::string> labels;
    for (const FileDef* f : allFiles()) {
        // The insert reports false for a label it already holds. The first test would not notice a
        // label declared twice, because its lookup returns one file and its closing loop accepts
        // both.
        EXPECT_TRUE(labels.insert(f->label).second) << "label declared twice: " << f->label;
        if (f->kind == FileKind::Store) store.push_back(f->label);
        // Local files are left out, although some of them, such as OLD_CLIENT, are marked as
        // encrypted as well.
        if (f->kind == FileKind::Store && f->encrypted) encrypted.push_back(f->label);
        if (f->kind == FileKind::Remote) remote.push_back(f->label);
    }
    // Fixes the number of store files, so one cannot change its kind or disappear while its row in
    // the table is changed to match.
    EXPECT_EQ(store.size(), 71u);
    // The files come in the order of the dictionary, which need not be alphabetical like the
    // expected list.
    std::sort(encrypted.begin(), encrypted.end());
    EXPECT_EQ(encrypted, kEncrypted);
    EXPECT_EQ(remote, std::vector<std::string>{"C5Resp"});
    // Compares addresses, not contents: a lookup in lower case must lead to the very object that
    // the record type itself returns.
    EXPECT_EQ(findFile("c5resp"), &rec::C5Resp::def());

    // The password holds a salted one-way hash in its string form, not the typed password.
    EXPECT_EQ(file("BUSERS").field("PASSWORD")->width, 128);
}

// Collects three lists in one pass over the files: the description texts, the auto-numbered keys
// and the descending components. Each is compared as a whole, so an extra entry fails just as a
// missing one does.
TEST(DictionaryTable, KeyDescriptionsAutoNumbersAndDirections) {
    std::vector<std::string> found, autoKeys, descending;
    for (const FileDef* f : allFiles()) {
        // The keys of local files are not in the expected texts. Without this line the copies of
        // the client file would also add their own BY_NUMBER keys to the auto-numbered ones.
        if (f->kind == FileKind::Local) continue;
        for (const KeyDef& k : f->keys) {
            found.push_back(k.description);
            // Writes the key as prefix, name and rule, for example "BUSE:KEYCODE unique", so that
            // one text shows which key is numbered and whether it allows duplicates.
            if (k.autoNumber) autoKeys.push_back(f->prefix + ":" + k.name + (k.unique ? " unique" : " dups"));
            for (const KeyPart& p : k.parts)
                if (p.descending) descending.push_back(f->prefix + ":" + k.name);
        }
    }
    // A copy is sorted because the list itself is constant. With both sides sorted, neither the
    // order of the files nor that of the list matters.
    std::vector<std::string> want = kDescriptions;
    std::sort(want.begin(), want.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, want);  // each text once, none missing, none extra
    // Makes sure that the expected list has no text twice. If it had, two keys with the same
    // description could match it and the comparison above would still pass.
    EXPECT_EQ(std::set<std::string>(want.begin(), want.end()).size(), want.size());

    std::sort(autoKeys.begin(), autoKeys.end());
    // Three keys are numbered automatically. The supplier code is the one among them that allows
    // duplicates.
    EXPECT_EQ(autoKeys, (std::vector<std::string>{"BUSE:KEYCODE unique", "CLI:BY_NUMBER unique", "SUP:BY_CODE dups"}));
    // One component in all the store and remote files runs downwards, so any other key that turns
    // descending by mistake shows up here.
    EXPECT_EQ(descending, std::vector<std::string>{"STO:BY_NUMBER"});
}

// The dictionary describes each record by offsets and widths, and code that goes through it reads
// and writes the struct at those places. A wrong offset would silently overwrite a neighbouring
// field.
TEST(DictionaryTable, RecordStructsMatchTheirDescription) {
    for (const FileDef* f : allFiles()) {
        SCOPED_TRACE(f->label);
        // Holds the first byte after the field checked last, starting at 0 for each file.
        std::size_t end = 0;
        for (const FieldDef& fd : f->fields) {
            // Gaps are allowed, because the compiler may align a member. After a field at offset 4
            // that is 8 wide, end is 12: the next one may start at 12 or 16, but not at 10.
            EXPECT_GE(fd.offset, end) << fd.name;  // fields in record order, none overlapping
            end = fd.offset + static_cast<std::size_t>(fd.width);
        }
        // The last field must also end inside the record; bytes left over after it are allowed.
        EXPECT_LE(end, f->recordSize);
    }
    // A field that bears its file's name, reached through the description and as a member.
    rec::UNPOL option;
    // Writes by the name with its prefix and reads back through the member, so the description and
    // the struct must mean the same bytes. The POSTAL check below does the same for a text field,
    // with a name that has no prefix.
    setFieldReal(rec::UNPOL::def(), &option, rec::UNPOL::def().fieldIndex("UNP:UNPOL"), 15000);
    EXPECT_EQ(option.UNPOL, 15000);
    rec::POSTAL code;
    setFieldText(rec::POSTAL::def(), &code, rec::POSTAL::def().fieldIndex("POSTAL"), "6001");
    EXPECT_EQ(code.POSTAL, "6001");
    // The enumeration in the record type and the key list of the dictionary are numbered
    // separately, so they must agree. BY_NUMBER stands second in its file, so a mix-up with the
    // first key would show.
    EXPECT_EQ(static_cast<int>(rec::STOCK::Key::BY_NUMBER), rec::STOCK::def().keyIndex("STO:BY_NUMBER"));
}

// Checks that each relation names the right files, key and fields, and that the key can really be
// used to find the children of a parent.
TEST(DictionaryRelations, ParentsChildrenKeysAndLinks) {
    struct Want {
        const char* parent;
        const char* child;
        const char* childKey;
        std::vector<std::string> links;  // linking fields, the same name in parent and child
    };
    // The order counts here, because the relations are compared one by one with those of the
    // dictionary. A new relation has to be entered at the same place in both.
    const std::vector<Want> want = {
        {"CLIENT", "LOANS", "BY_CLIENT", {"CLIENT_ID"}},
        {"CLIENT", "QLOANS", "BY_CLIENT", {"CLIENT_ID"}},
        {"CLIENT", "TRANSACT", "BY_CLIENT", {"CLIENT_ID"}},
        {"CLIENT", "INVH_C", "BY_CLIENT", {"CLIENT_ID"}},
        {"CLIENT", "XCHILD", "BY_CLIENT", {"CLIENT_ID"}},
        {"LOANS", "SCHEDULE", "BY_CLIENT", {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE"}},
        {"LOANS", "TRANSACT", "BY_CLIENT", {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE"}},
        {"INVH_S", "INVD_S", "BY_INVNO", {"INVNO"}},
        {"INVH_C", "INVD_C", "BY_INVNO", {"INVNO"}},
        {"SUPPLIER", "INVH_S", "BY_CODE", {"CODE"}},
        {"SUPPLIER", "PAYS", "BY_CODE", {"CODE"}},
        {"SUPPLIER", "AGES_S", "BY_CODE", {"CODE"}},
        {"SUPPLIER", "STATS", "BY_CODE", {"CODE"}},
        {"STOCK", "STKHIS", "BY_STOCKCODE", {"STOCKCODE"}},
    };
    const auto& all = relations();
    // The loop reads both lists with one index, so different lengths must stop the test before it.
    ASSERT_EQ(all.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Relation& r = all[i];
        SCOPED_TRACE(std::string(want[i].parent) + " -> " + want[i].child);
        EXPECT_EQ(r.parent->label, want[i].parent);
        EXPECT_EQ(r.child->label, want[i].child);
        // A relation holds the position of the key within the child file. With at(), a position
        // that does not exist throws.
        const KeyDef& key = r.child->keys.at(static_cast<std::size_t>(r.childKey));
        EXPECT_EQ(key.name, want[i].childKey);
        ASSERT_EQ(r.links.size(), want[i].links.size());
        for (std::size_t j = 0; j < r.links.size(); ++j) {
            // Each link is a pair of field positions, the first in the parent and the second in
            // the child. The same field can have different positions in the two files, so each
            // number must be used with its own file.
            const FieldDef& pf = r.parent->fields.at(static_cast<std::size_t>(r.links[j].first));
            const FieldDef& cf = r.child->fields.at(static_cast<std::size_t>(r.links[j].second));
            EXPECT_EQ(pf.name, want[i].links[j]);
            EXPECT_EQ(cf.name, want[i].links[j]);
            // Type and width must agree, so that a value taken from the parent fits the child's
            // key without being changed or cut.
            EXPECT_EQ(pf.type, cf.type) << pf.name;
            EXPECT_EQ(pf.width, cf.width) << pf.name;
            // The child's key leads with the linking fields, so it finds a parent's children.
            ASSERT_LT(j, key.parts.size());
            // Link number j must be component number j of the key. From LOANS to TRANSACT the
            // links are CLIENT_ID, LOAN_NO and LOAN_TYPE, the first three components of BY_CLIENT,
            // and the ZDATE after them merely orders the children. From CLIENT the first component
            // alone is linked.
            EXPECT_EQ(key.parts[j].field, r.links[j].second);
        }
    }

    // Writes the relations of a file as "PARENT>CHILD", so that a failure shows the links
    // themselves and not pointers.
    auto linked = [](const char* label) {
        std::vector<std::string> v;
        for (const Relation* r : relationsOf(label)) v.push_back(r->parent->label + ">" + r->child->label);
        return v;
    };
    // The label is given in lower case on purpose, as the lookup must ignore case. TRANSACT is the
    // child in both relations, so a file is found from that side as well.
    EXPECT_EQ(linked("transact"), (std::vector<std::string>{"CLIENT>TRANSACT", "LOANS>TRANSACT"}));
    // Here the file is the parent in all four, and they come in the same order as in the full
    // list.
    EXPECT_EQ(linked("SUPPLIER"), (std::vector<std::string>{"SUPPLIER>INVH_S", "SUPPLIER>PAYS", "SUPPLIER>AGES_S", "SUPPLIER>STATS"}));
    // A file without relations gives an empty list and no error. JNL_S is such a file even though
    // it has keys on CODE and INVNO, so sharing a field name with another file does not create a
    // relation.
    EXPECT_TRUE(linked("STKMAS").empty());
    EXPECT_TRUE(linked("JNL_S").empty());
}

}  // namespace
}  // namespace tova::dict
