#pragma once

#include <string>

// AAMVA DL/ID barcode texts written for the tests: compliance indicator "@",
// data element separator LF, record separator RS, segment terminator CR.
namespace Quellora::aamvasamples {

inline std::string header(const std::string& subfileType) {
  return std::string("@\n\x1e\rANSI 636000100002") + subfileType + "00410278ZV03190008";
}

// Shaped like the annex sample of the card design standard: the licence
// number on the header line, a padded postal code, a jurisdiction subfile.
inline const std::string kAnnexSample = header("DL") +
                                        "DLDAQT64235789\n"
                                        "DCSSAMPLE\n"
                                        "DDEN\n"
                                        "DACMICHAEL\n"
                                        "DDFN\n"
                                        "DADJOHN\n"
                                        "DDGN\n"
                                        "DCAD\n"
                                        "DCBK\n"
                                        "DCDPH\n"
                                        "DBD06062019\n"
                                        "DBB06061986\n"
                                        "DBA12102024\n"
                                        "DBC1\n"
                                        "DAU068 in\n"
                                        "DAYBRO\n"
                                        "DAG2300 WEST BROAD STREET\n"
                                        "DAIRICHMOND\n"
                                        "DAJVA\n"
                                        "DAK232690000  \n"
                                        "DCF2424244747474786102204\n"
                                        "DCGUSA\n"
                                        "DCK123456789\n"
                                        "DDAF\n"
                                        "DDB06062018\n"
                                        "DDC06062020\n"
                                        "DDD1\rZVZVA01\r";

// A driving licence with every element the kit maps, one per line after the
// header line.
inline const std::string kEveryElement = header("DL") +
                                         "DL\nDAQD1234-5678\n"
                                         "DACJANE\nDADALEXANDRA\nDCSDOE\n"
                                         "DAG1234 MAPLE AVENUE\nDAISPRINGFIELD\nDAJNU\nDAK123450000\nDCGUTO\n"
                                         "DBB01311990\nDBD01312022\nDBA20300131\n"
                                         "DCFDD-0042\nDCAC\nDCBB\nDAU067 in\nDAW150\nDAYBRN\nDAZBLK\n"
                                         "DBC2\nDCDN\nDDB20200101\nDCJNONE\nDCL3\nDDEY\nDDF01152022\r";

// An identification card: the header line's subfile has type ID, so the
// licence number is found inside that line by the fallback search.
inline const std::string kIdentificationCard = header("ID") +
                                               "IDDAQ987654321\n"
                                               "DCSROE\nDACRICHARD\nDBB07041976\r";

}  // namespace Quellora::aamvasamples
