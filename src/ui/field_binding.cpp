/*
 * Moves values between Qt controls and the fields of a raw record, with the field's declared type
 * deciding how text is shown, limited and read. A binding looks its field up once by name and
 * works by index from then on; load() fills the control and store() reads it back, checking entry
 * text before it writes. Text and date entries are limited while the user types, numbers only when
 * they are read through the entry's picture. showLeadingZeros() changes how numbers are displayed
 * as well as read, so it has to run before load() for the loaded value to show that way.
 */
#include "ui/field_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "dictionary/day_number.h"
#include "dictionary/picture.h"
#include "dictionary/text.h"
#include "ui/number_entry.h"
#include "ui/window_fit.h"

namespace tova::ui {
namespace {

using dict::FieldType;

// An unknown name throws while the binding is being constructed, so no binding ever carries a
// negative index.
int checkedField(const dict::FileDef& file, std::string_view name) {
    int i = file.fieldIndex(name);
    if (i < 0) throw std::invalid_argument("no field " + std::string(name) + " in " + file.label);
    return i;
}

// Holds a text entry to the field's width in bytes as stored (UTF-8), so that nothing
// typed is cut off when it reaches the record.
class WidthValidator : public QValidator {
public:
    WidthValidator(int width, QObject* parent) : QValidator(parent), width_(width) {}
    State validate(QString& input, int&) const override {
        // Bytes are counted, not characters: at width 4 "abcd" is taken, but "éabc" is five bytes
        // and the key that would complete it is refused.
        return input.toUtf8().size() <= width_ ? Acceptable : Invalid;
    }

private:
    int width_;
};

// The picture a number entry reads through: its characters (`digits`, or as many as the
// type holds), its places, and a sign for every type a negative value fits in.
std::string numberPicture(FieldType type, int decimals, int digits) {
    const bool isReal = type == FieldType::Real;
    int width = digits;
    if (width <= 0) {
        switch (type) {
        case FieldType::Byte: width = 3; break;
        case FieldType::Short: width = 6; break;
        case FieldType::Real: width = 10 + (decimals > 0 ? decimals + 1 : 0); break;   // sign, 9 digits, point
        default: width = 11; break;
        }
    }
    // The width counts every character, sign and point included. A short without given digits
    // reads through "n-_6"; a real with 8 digits and 2 decimals through "n-_8.2".
    std::string picture = type == FieldType::Byte ? "n_" : "n-_";
    picture += std::to_string(width);
    if (isReal && decimals > 0) picture += "." + std::to_string(decimals);
    return picture;
}

// Whether a whole number fits the field's type.
bool fitsType(FieldType type, double v) {
    // Width alone is not enough: three characters can spell 999, which a byte cannot hold. Reals
    // pass unchecked.
    switch (type) {
    case FieldType::Byte: return v >= 0 && v <= 255;
    case FieldType::Short: return v >= -32768 && v <= 32767;
    case FieldType::Long:
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    default: return true;
    }
}

}  // namespace

QString toQt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string fromQt(const QString& s) { return s.toStdString(); }

QString dateText(std::int32_t day) { return toQt(format(day, "d06")); }

// The qualified name is needed, because this function hides the outer parseDate from unqualified
// lookup in this namespace.
std::optional<std::int32_t> parseDate(const QString& text) { return ::tova::parseDate(fromQt(text)); }

// The file definition is kept by reference and must outlive the binding.
FieldBinding::FieldBinding(const dict::FileDef& file, std::string_view field)
    : file_(file), field_(checkedField(file, field)) {}

// Entries.

EntryBinding::EntryBinding(const dict::FileDef& file, std::string_view field, QWidget* parent, int decimals,
                           int digits)
    : FieldBinding(file, field), entry_(new QLineEdit(parent)), decimals_(decimals), digits_(digits) {
    const auto& f = fieldDef();
    entry_->setObjectName(toQt(f.name));
    switch (f.type) {
    case FieldType::Text:
        kind_ = Kind::Text;
        entry_->setMaxLength(f.width);
        entry_->setValidator(new WidthValidator(f.width, entry_));
        break;
    case FieldType::Date:
        kind_ = Kind::Date;
        entry_->setMaxLength(10);
        // The pattern limits only the shape and lets unfinished dates stand while typing. "12/3"
        // and even "99/99/9999" pass here; parseDate() judges them in store().
        entry_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,2}(/[0-9]{0,2}(/[0-9]{0,4})?)?$")), entry_));
        break;
    default:
        kind_ = Kind::Number;
        if (f.type != FieldType::Real) decimals_ = 0;
        entry_->setAlignment(Qt::AlignRight);
        // No validator: a key dropped without a word hides what was typed. The text is
        // read through the picture when the entry is left and on OK, and refused there.
        // Nor a length limit: a number cut to the picture's width would be another number.
        picture_ = numberPicture(f.type, decimals_, digits);
        break;
    }
    sizeEntry(entry_, pictureChars(f, decimals_, digits));
}

int pictureChars(const dict::FieldDef& field, int decimals, int digits) {
    // The type widths below match the defaults in numberPicture(). Change both together, or an
    // entry is sized for a different number of characters than its picture has.
    if (digits > 0) return digits;
    switch (field.type) {
    case FieldType::Text: return field.width;
    case FieldType::Date: return 10;
    case FieldType::Byte: return 3;
    case FieldType::Short: return 6;
    case FieldType::Real: return 10 + (decimals > 0 ? decimals + 1 : 0);   // sign, 9 digits, point, decimals
    default: return 11;
    }
}

std::unique_ptr<EntryBinding> EntryBinding::date(const dict::FileDef& file, std::string_view field, QWidget* parent) {
    auto b = std::make_unique<EntryBinding>(file, field, parent);
    auto type = b->fieldDef().type;
    if (type != FieldType::Date && type != FieldType::Long)
        throw std::invalid_argument("no day number in " + file.label + ":" + std::string(field));
    // The constructor set a long up as a number, so everything that differs for a date is replaced
    // here. The kind matters most, since load(), store() and setValue() branch on it.
    b->kind_ = Kind::Date;
    b->picture_.clear();
    b->entry_->setAlignment(Qt::AlignLeft);
    b->entry_->setMaxLength(10);
    b->entry_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{0,2}(/[0-9]{0,2}(/[0-9]{0,4})?)?$")), b->entry_));
    sizeEntry(b->entry_, 10);
    return b;
}

QWidget* EntryBinding::widget() const { return entry_; }

void EntryBinding::load(const void* record) {
    const auto& f = fieldDef();
    switch (kind_) {
    case Kind::Text: entry_->setText(toQt(dict::fieldText(file_, record, field_))); break;
    case Kind::Date: entry_->setText(dateText(static_cast<std::int32_t>(dict::fieldInt(file_, record, field_)))); break;
    case Kind::Number:
        // Byte, short and long values pass through double unchanged, as it holds every 32-bit
        // integer exactly.
        entry_->setText(numberText(f.type == FieldType::Real ? dict::fieldReal(file_, record, field_)
                                                              : static_cast<double>(dict::fieldInt(file_, record, field_))));
        break;
    }
    showFromStart(entry_);
    entry_->setModified(false);
}

bool EntryBinding::store(void* record) const {
    const auto& f = fieldDef();
    QString s = entry_->text();
    switch (kind_) {
    case Kind::Text:
        // setText() does not consult the validator, so text put in by setValue() is measured here.
        // Five "é" fit a length limit of 5 but take ten bytes, and are refused.
        if (s.toUtf8().size() > f.width) return false;
        dict::setFieldText(file_, record, field_, s.toStdString());
        return true;
    case Kind::Date: {
        auto day = parseDate(s);
        if (!day) return false;
        dict::setFieldInt(file_, record, field_, *day);
        return true;
    }
    case Kind::Number: {
        const auto typed = readTypedNumber(s.toStdString(), picture_);
        // The range check has to come before the cast below, which relies on the value fitting the
        // field's type.
        if (!typed.ok() || !fitsType(f.type, typed.value)) return false;
        if (f.type == FieldType::Real) dict::setFieldReal(file_, record, field_, typed.value);
        else dict::setFieldInt(file_, record, field_, static_cast<std::int64_t>(typed.value));
        return true;
    }
    }
    return false;
}

void EntryBinding::setReadOnly(bool readOnly) { entry_->setReadOnly(readOnly); }

double EntryBinding::numberSoFar() const {
    // The type's range is not checked here, unlike in store() and typedNumber(): a 300 that the
    // picture reads in a byte entry counts as 300 until then.
    const auto typed = readTypedNumber(entry_->text().toStdString(), picture_);
    return typed.ok() ? typed.value : 0;
}

std::optional<double> EntryBinding::typedNumber(const QString& field, Prompter& prompter) const {
    const FieldType type = fieldDef().type;
    // The ui:: is needed, since plain typedNumber would name this member function.
    return ui::typedNumber(entry_, picture_, field, prompter, [type](double v) { return fitsType(type, v); });
}

void EntryBinding::refuseSign() {
    if (kind_ != Kind::Number) return;
    // "n-_13.2" becomes "n_13.2": the width stays, and a picture without a sign is left alone.
    if (auto sign = picture_.find('-'); sign != std::string::npos) picture_.erase(sign, 1);
}

void EntryBinding::showLeadingZeros() {
    if (kind_ != Kind::Number || fieldDef().type == FieldType::Real) return;
    leadingZeros_ = true;
    // The whole picture is replaced, so an earlier refuseSign() makes no difference. Four digits
    // give "n04", which both reads the text and formats it in numberText().
    picture_ = "n0" + std::to_string(pictureChars(fieldDef(), 0, digits_));
}

std::string EntryBinding::value() const { return std::string(clip(entry_->text().toStdString())); }

QString EntryBinding::numberText(double value) const {
    if (leadingZeros_) return toQt(format(value, picture_));
    // QString::number() ignores the user's locale, so the decimal separator is always a point: 7.5
    // with two decimals shows as "7.50".
    if (fieldDef().type == FieldType::Real) return QString::number(value, 'f', decimals_);
    return QString::number(static_cast<std::int64_t>(value));
}

void EntryBinding::setValue(const std::string& value) {
    // A number the window works out itself shows as a loaded one does ("0" as "0.00").
    const auto typed = kind_ == Kind::Number ? readTypedNumber(value, picture_) : TypedNumber{};
    // A blank value is kept out of the number path so that it empties the entry rather than
    // showing as a zero. Text that does not read as a number is shown as given, for store() to
    // refuse.
    const bool number = kind_ == Kind::Number && typed.ok() && !QString::fromStdString(value).trimmed().isEmpty();
    entry_->setText(number ? numberText(typed.value) : toQt(value));
    showFromStart(entry_);
    // setText() clears the modified flag, so it is raised afterwards for the value to count as
    // typed.
    entry_->setModified(true);
}

// Check boxes.

CheckBinding::CheckBinding(const dict::FileDef& file, std::string_view field, const QString& caption, QWidget* parent)
    : FieldBinding(file, field), box_(new QCheckBox(caption, parent)) {
    box_->setObjectName(toQt(fieldDef().name));
}

QWidget* CheckBinding::widget() const { return box_; }

void CheckBinding::load(const void* record) { box_->setChecked(dict::fieldInt(file_, record, field_) != 0); }

bool CheckBinding::store(void* record) const {
    // Any non-zero value loads as ticked, so a field that held 5 is written back as 1.
    dict::setFieldInt(file_, record, field_, box_->isChecked() ? 1 : 0);
    return true;
}

// A check box has no read-only state, so it is disabled instead, which also takes it out of the
// Tab order.
void CheckBinding::setReadOnly(bool readOnly) { box_->setEnabled(!readOnly); }

// Option groups.

OptionBinding::OptionBinding(const dict::FileDef& file, std::string_view field, const QString& caption,
                             std::vector<Choice> choices, QWidget* parent)
    : FieldBinding(file, field), box_(new QGroupBox(caption, parent)), group_(new QButtonGroup(box_)),
      choices_(std::move(choices)) {
    box_->setObjectName(toQt(fieldDef().name));
    auto* layout = new QVBoxLayout(box_);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        auto* b = new QRadioButton(choices_[i].caption, box_);
        // The button's id is its index in choices_; load() and store() both depend on that match.
        group_->addButton(b, static_cast<int>(i));
        layout->addWidget(b);
    }
}

QWidget* OptionBinding::widget() const { return box_; }

void OptionBinding::load(const void* record) {
    std::string v = dict::fieldText(file_, record, field_);
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].value == v) {
            group_->button(static_cast<int>(i))->setChecked(true);
            return;
        }
    // A value that is none of the choices shows no button pressed.
    group_->setExclusive(false);
    // An exclusive group will not let its checked button be cleared, hence the switch around this
    // loop. Afterwards checkedId() is -1, so store() leaves the unlisted value in the record
    // untouched.
    for (auto* b : group_->buttons()) b->setChecked(false);
    group_->setExclusive(true);
}

bool OptionBinding::store(void* record) const {
    int id = group_->checkedId();
    if (id < 0) return true;  // nothing chosen: the field keeps its value
    return dict::setFieldText(file_, record, field_, choices_[static_cast<std::size_t>(id)].value);
}

void OptionBinding::setReadOnly(bool readOnly) {
    // Disabling stops the user only; load() can still check a disabled button.
    for (auto* b : group_->buttons()) b->setEnabled(!readOnly);
}

}  // namespace tova::ui
