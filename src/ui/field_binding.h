#pragma once
// Entry controls bound to fields of a record buffer by the field's name ("SHORTNAME" or
// "BRA:SHORTNAME"): load() shows the field's value, store() takes what was typed back into
// the record. Text entries take no more characters than the field holds.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/file_def.h"
#include "platform/prompter.h"

class QObject;
class QValidator;
class QWidget;
class QLineEdit;
class QCheckBox;
class QButtonGroup;
class QGroupBox;

namespace tova::ui {

// Record text to screen text and back (UTF-8 both ways).
QString toQt(std::string_view s);
std::string fromQt(const QString& s);

// Day number as dd/mm/yyyy (blank for 0) and back: an entry's text read by the one reader of
// typed dates, tova::parseDate (dictionary/picture.h); nullopt for a text that is no date.
QString dateText(std::int32_t day);
std::optional<std::int32_t> parseDate(const QString& text);

// The characters an entry on `field` shows: a text's width, a date's ten, a number's
// digits (the given `digits`, or as many as its type holds, with sign and decimals).
int pictureChars(const dict::FieldDef& field, int decimals = 2, int digits = 0);

class FieldBinding {
public:
    FieldBinding(const dict::FileDef& file, std::string_view field);
    virtual ~FieldBinding() = default;

    const dict::FileDef& file() const { return file_; }
    int field() const { return field_; }
    const dict::FieldDef& fieldDef() const { return file_.fields[static_cast<std::size_t>(field_)]; }

    virtual QWidget* widget() const = 0;
    virtual void load(const void* record) = 0;
    // False when the entry holds something the field cannot take (the record is unchanged).
    virtual bool store(void* record) const = 0;
    virtual void setReadOnly(bool readOnly) = 0;

protected:
    const dict::FileDef& file_;
    int field_;
};

// A one-line entry on a text, number or date field.
class EntryBinding : public FieldBinding {
public:
    enum class Kind { Text, Number, Date };
    // `decimals` for real numbers; `digits` limits the characters of a number (0: by type).
    EntryBinding(const dict::FileDef& file, std::string_view field, QWidget* parent, int decimals = 2, int digits = 0);
    // A date entry (dd/mm/yyyy) on a date field or on a long that holds a day number.
    static std::unique_ptr<EntryBinding> date(const dict::FileDef& file, std::string_view field, QWidget* parent);
    QWidget* widget() const override;
    QLineEdit* entry() const { return entry_; }
    Kind kind() const { return kind_; }
    void load(const void* record) override;
    bool store(void* record) const override;
    void setReadOnly(bool readOnly) override;
    // The number picture a number entry reads its text through ("n-_13.2" for a real with
    // two decimals, "n_3" for a byte); empty for text and date entries.
    const std::string& picture() const { return picture_; }
    // The entry takes no sign (an amount that is never negative, as an income): a minus is
    // refused at the field like any other text its picture does not show.
    void refuseSign();
    // A whole number shown with leading zeros to its digits, as a postal code is ("0002"):
    // no sign, and what is typed is shown that way once it is read.
    void showLeadingZeros();
    // The number typed, through the window kit's typedNumber and within the range of the
    // field's type; nullopt after the refusal naming `field` was shown.
    std::optional<double> typedNumber(const QString& field, Prompter& prompter) const;
    // The number typed so far, for figures that follow it while the clerk types; 0 while
    // the text is no number the picture takes (the entry is refused when it is left).
    double numberSoFar() const;
    // The text of the entry as the field would hold it (clipped).
    std::string value() const;
    // Puts `value` into the entry as typed; on a number entry a number shows as the loaded
    // field's value does (with the field's decimals, or leading zeros).
    void setValue(const std::string& value);

private:
    // A number as the entry shows the field's value.
    QString numberText(double value) const;

    QLineEdit* entry_;
    Kind kind_;
    int decimals_;
    int digits_;
    std::string picture_;
    bool leadingZeros_ = false;
};

// A check box on a byte (or other number) field: ticked is 1, clear is 0.
class CheckBinding : public FieldBinding {
public:
    CheckBinding(const dict::FileDef& file, std::string_view field, const QString& caption, QWidget* parent);
    QWidget* widget() const override;
    QCheckBox* box() const { return box_; }
    void load(const void* record) override;
    bool store(void* record) const override;
    void setReadOnly(bool readOnly) override;

private:
    QCheckBox* box_;
};

// A group of radio buttons on a field: each button stands for one value of the field.
class OptionBinding : public FieldBinding {
public:
    struct Choice {
        QString caption;
        std::string value;
    };
    OptionBinding(const dict::FileDef& file, std::string_view field, const QString& caption,
                  std::vector<Choice> choices, QWidget* parent);
    QWidget* widget() const override;
    QButtonGroup* buttons() const { return group_; }
    void load(const void* record) override;
    bool store(void* record) const override;
    void setReadOnly(bool readOnly) override;

private:
    QGroupBox* box_;
    QButtonGroup* group_;
    std::vector<Choice> choices_;
};

}  // namespace tova::ui
