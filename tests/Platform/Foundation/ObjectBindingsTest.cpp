// Bindings and value transformers. The propagation table binds an item's key to a model key
// path with one option set each and checks the bound value after binding (the initial value)
// and after a model change, because placeholders and transformers must apply on both paths and
// markers must bypass transformers. The fixed tests cover what a fault in the binding's lifetime
// would break: unbinding, the death of either side, writing back through a reversible
// transformer, and the registry.

#include "TestSupport/TavrelTest.h"

#include "KeyValueFixtures.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/BindingOptions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/ValueTransformer.h"

using namespace Qt::StringLiterals;
using namespace TavrelTest;
using namespace Platform;

namespace {

// Upper-cases forward, lower-cases back.
class UpperCaseTransformer : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        // Nil stays nil instead of turning into text. The row that combines this transformer with
        // a null placeholder depends on it to arrive at "-".
        return isNil(value) ? QVariant() : QVariant(value.toString().toUpper());
    }
    QVariant reverseTransformedValue(const QVariant &value) const override
    {
        // The round trip loses the original case: "Hello" goes forward as "HELLO" and comes back
        // as "hello".
        return value.toString().toLower();
    }
};

// Refuses every value of a class it does not know, as a transformer bound to the wrong key does.
class NumbersOnlyTransformer : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        // The type must be exactly int. 7 becomes "7", while 2.5, a double, is refused rather than
        // rounded.
        if (value.typeId() != QMetaType::Int)
            refuse(value);
        return QString::number(value.toInt());
    }
    QVariant reverseTransformedValue(const QVariant &value) const override
    {
        // Only the type is checked, not the text: "4" gives 4, and a string that is no number
        // gives 0 from toInt() instead of a refusal.
        if (value.typeId() != QMetaType::QString)
            refuse(value);
        return value.toString().toInt();
    }

private:
    // It ends by raising, so the callers need no else branch after it. The start of the message is
    // what the refusal test searches for in the reported assertions, so the two must change
    // together.
    [[noreturn]] static void refuse(const QVariant &value)
    {
        raiseInternalInconsistency(
            __FILE__, __LINE__, Q_FUNC_INFO,
            u"Cannot transform value (%1)."_s.arg(QString::fromLatin1(value.typeName())));
    }
};

// A model whose value may be any variant, markers included.
class Model : public Object
{
    TAVREL_OBJECT(Model, Object)
public:
    // Assigning this field directly notifies no observer. Tests that want a bound item to see a
    // change write through setValueForKey(), and use the field itself to set up a value before
    // binding or to read what a push has stored.
    QVariant value;
};

// The fields follow the order of the test: initialModel is stored, the binding is made and
// expectedInitial checked, then changedModel is stored and expectedChanged checked.
struct PropagationCase
{
    const char *name;
    QString binding;
    // The test writes the model's "value" key whatever the row says, so a path that does not start
    // there would see no change.
    QString keyPath;
    QVariantMap options;
    QVariant initialModel;
    QVariant expectedInitial;
    QVariant changedModel;
    QVariant expectedChanged;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const PropagationCase &c, std::ostream *os)
{
    *os << c.name;
}

class BindingPropagation : public ::testing::TestWithParam<PropagationCase>
{
};

// The description is built once, on the first call, and later calls return the same object. It
// ties the key "value" to the member, which is how key-value reads and writes, and so bindings,
// reach it.
const Platform::ObjectClass &Model::staticObjectClass()
{
    static const auto info
        = ObjectClass::Builder<Model>(u"Model"_s).property(u"value"_s, &Model::value).build();
    return info;
}

TEST_P(BindingPropagation, AppliesOptionsInitiallyAndOnChange)
{
    const PropagationCase &c = GetParam();
    Model model;
    // Stored before the binding exists, so the first expected value can only come from bind()
    // itself and not from a change notification.
    model.setValueForKey(u"value"_s, c.initialModel);
    GenericItem bound;
    bound.bind(c.binding, &model, c.keyPath, c.options);
    EXPECT_EQ(bound.valueForKey(c.binding), c.expectedInitial);
    model.setValueForKey(u"value"_s, c.changedModel);
    EXPECT_EQ(bound.valueForKey(c.binding), c.expectedChanged);
    // Ended by hand while both objects are alive. The endings caused by the death of one side have
    // tests of their own below.
    bound.unbind(c.binding);
}

// The markers are model values in the rows below. In MarkerBypassesTransformer one is also the
// expected result: with no placeholder set for it, it must arrive unchanged instead of being
// upper-cased as text.
const QVariant multiple = bindingMarkerVariant(BindingMarker::MultipleValues);
const QVariant noSelection = bindingMarkerVariant(BindingMarker::NoSelection);

// Transformers run before placeholders. In TransformerInstanceThenPlaceholder "abc" becomes "ABC";
// then the model turns nil, the transformer passes nil on, and the placeholder replaces it with
// "-". In NamedTransformer the second model value is nil, which the negating transformer takes as
// false and turns into true.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingPropagation,
    ::testing::Values(
        PropagationCase { "Plain", u"title"_s, u"value"_s, {}, u"a"_s, u"a"_s, u"b"_s, u"b"_s },
        PropagationCase { "NullPlaceholder",
                          u"title"_s,
                          u"value"_s,
                          { { NullPlaceholderBindingOption, u""_s } },
                          QVariant(),
                          u""_s,
                          u"b"_s,
                          u"b"_s },
        PropagationCase { "NullMarkerGetsPlaceholder",
                          u"title"_s,
                          u"value"_s,
                          { { NullPlaceholderBindingOption, u"none"_s } },
                          u"a"_s,
                          u"a"_s,
                          nullValue(),
                          u"none"_s },
        PropagationCase { "NamedTransformer",
                          u"hidden"_s,
                          u"value"_s,
                          { { ValueTransformerNameBindingOption, NegateBooleanTransformerName } },
                          true,
                          false,
                          QVariant(),
                          true },
        PropagationCase { "TransformerInstanceThenPlaceholder",
                          u"title"_s,
                          u"value"_s,
                          { { ValueTransformerBindingOption,
                              QVariant::fromValue(
                                  ValueTransformerPtr(std::make_shared<UpperCaseTransformer>())) },
                            { NullPlaceholderBindingOption, u"-"_s } },
                          u"abc"_s,
                          u"ABC"_s,
                          QVariant(),
                          u"-"_s },
        PropagationCase { "MarkerPlaceholder",
                          u"title"_s,
                          u"value"_s,
                          { { MultipleValuesPlaceholderBindingOption, u"Multiple names"_s },
                            { NoSelectionPlaceholderBindingOption, u"No name"_s } },
                          multiple,
                          u"Multiple names"_s,
                          noSelection,
                          u"No name"_s },
        PropagationCase { "MarkerBypassesTransformer",
                          u"title"_s,
                          u"value"_s,
                          { { ValueTransformerBindingOption,
                              QVariant::fromValue(ValueTransformerPtr(
                                  std::make_shared<UpperCaseTransformer>())) } },
                          u"x"_s,
                          u"X"_s,
                          multiple,
                          multiple }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bindings, FollowsKeyPathThroughReplacedIntermediate)
{
    Item section;
    Body first, second;
    first.setTitle(u"first"_s);
    second.setTitle(u"second"_s);
    section.setBody(&first);
    GenericItem header;
    header.bind(u"title"_s, &section, u"body.title"_s);
    EXPECT_EQ(header.valueForKey(u"title"_s), u"first"_s);
    // Replacing the object in the middle of the path must move the observation from the first body
    // to the second, and also refresh the bound value, as no title changes at this moment.
    section.setBody(&second);
    // A probe on the detached body: if it were still observed, the header could be refreshed by an
    // object that is no longer on the path.
    first.setTitle(u"stale"_s);
    EXPECT_EQ(header.valueForKey(u"title"_s), u"second"_s);
    header.unbind(u"title"_s);
    second.setTitle(u"after unbind"_s);
    // Unbinding leaves the last delivered value in place; it neither clears it nor follows later
    // changes.
    EXPECT_EQ(header.valueForKey(u"title"_s), u"second"_s);
    // The observation on the last object of the path must end too, not only the one on the
    // section.
    EXPECT_FALSE(second.isObservingKey(u"title"_s));
}

TEST(Bindings, InfoNamesTargetKeyPathAndOptions)
{
    Item model;
    GenericItem bound;
    const QVariantMap options { { u"WZNilOnCancelBindingOption"_s, true } };
    bound.bind(u"expanded"_s, &model, u"expanded"_s, options);
    const QVariantMap info = bound.infoForBinding(u"expanded"_s);
    // The target comes back wrapped in a variant, so it is unwrapped and compared by address: it
    // must be the same object, not an equal one.
    EXPECT_EQ(objectFromVariant(info.value(ObservedObjectKey)), &model);
    EXPECT_EQ(info.value(ObservedKeyPathKey), u"expanded"_s);
    EXPECT_EQ(info.value(OptionsKey).toMap(), options);
    EXPECT_EQ(bound.bindings(), QStringList { u"expanded"_s });
    // A key without a binding gives an empty map and raises nothing. The same answer after
    // unbind() shows that the record is gone.
    EXPECT_TRUE(bound.infoForBinding(u"other"_s).isEmpty());
    bound.unbind(u"expanded"_s);
    EXPECT_TRUE(bound.infoForBinding(u"expanded"_s).isEmpty());
}

TEST(Bindings, RebindingReplacesTheEarlierBinding)
{
    Item first, second;
    first.setName(u"first"_s);
    second.setName(u"second"_s);
    GenericItem bound;
    bound.bind(u"title"_s, &first, u"name"_s);
    // There is no unbind() in between: a key holds one binding at a time, so the second bind() has
    // to end the first. Otherwise the rename of the first item below would overwrite "second".
    bound.bind(u"title"_s, &second, u"name"_s);
    first.setName(u"changed"_s);
    EXPECT_EQ(bound.valueForKey(u"title"_s), u"second"_s);
    EXPECT_FALSE(first.isObservingKey(u"name"_s));
    bound.unbind(u"title"_s);
}

// The inner scope destroys the model while it is still bound. The binding must then remove itself
// from the owner, which is why no unbind() follows, and the title keeps the last value it was
// given.
TEST(Bindings, EndsWhenTargetIsDestroyed)
{
    GenericItem bound;
    {
        Item model;
        model.setName(u"model"_s);
        bound.bind(u"title"_s, &model, u"name"_s);
    }
    EXPECT_TRUE(bound.bindings().isEmpty());
    EXPECT_EQ(bound.valueForKey(u"title"_s), u"model"_s);
}

TEST(Bindings, OwnerDestroyedStopsObservingTarget)
{
    Item model;
    {
        GenericItem bound;
        bound.bind(u"title"_s, &model, u"name"_s);
        // Checked while the binding is alive, so that the false after the scope shows an
        // observation that ended and not one that never began.
        EXPECT_TRUE(model.isObservingKey(u"name"_s));
    }
    EXPECT_FALSE(model.isObservingKey(u"name"_s));
    // Sends a change once the owner is gone. A registration left behind would be called on a
    // destroyed object here.
    model.setName(u"no crash"_s);
}

TEST(Bindings, TwoWayExpandedPushesEditsToModel)
{
    // The header binds its expanded to the section's; a click on the header is pushed back.
    Item section, header;
    header.bind(u"expanded"_s, &section, u"expanded"_s);
    section.setValueForKey(u"expanded"_s, true);
    EXPECT_TRUE(header.isExpanded());
    header.setValueForKey(u"expanded"_s, false);
    // The section still holds true from the step above, so the false read from it below shows that
    // the edit got there.
    EXPECT_TRUE(header.pushBindingValue(u"expanded"_s, false));
    EXPECT_FALSE(section.isExpanded());
    // The push changes the section, which the header is itself observing, so the value may come
    // back to it. The header must still hold the edited value afterwards.
    EXPECT_FALSE(header.isExpanded());
    // Without a binding under that key there is nowhere to write, which is reported by the return
    // value and not by an exception.
    EXPECT_FALSE(header.pushBindingValue(u"unbound"_s, true));
    header.unbind(u"expanded"_s);
}

TEST(Bindings, PushGoesThroughReverseTransformerAndRefusesMarkers)
{
    Model model;
    GenericItem bound;
    bound.bind(
        u"title"_s, &model, u"value"_s,
        { { ValueTransformerBindingOption,
            QVariant::fromValue(ValueTransformerPtr(std::make_shared<UpperCaseTransformer>())) } });
    // "HELLO" passes through the reverse transformer and is stored as "hello"; storing it as it
    // stands would put the displayed form into the model.
    EXPECT_TRUE(bound.pushBindingValue(u"title"_s, u"HELLO"_s));
    EXPECT_EQ(model.value, u"hello"_s);
    // A marker stands for the state of a selection and is not a value to store, so the push is
    // refused and the model keeps "hello".
    EXPECT_FALSE(bound.pushBindingValue(u"title"_s, multiple));
    EXPECT_EQ(model.value, u"hello"_s);
    bound.unbind(u"title"_s);

    bound.bind(u"flag"_s, &model, u"value"_s,
               { { ValueTransformerNameBindingOption, IsNilTransformerName } });
    // The nil test cannot be reversed, since true or false does not tell which value it came from.
    // The push must return false and not store the boolean in its place.
    EXPECT_FALSE(bound.pushBindingValue(u"flag"_s, true));
    bound.unbind(u"flag"_s);
}

TEST(Bindings, RefusingTransformerGivesEmptyTextAndRaisesNothing)
{
    // The refusal happens inside change notifications (and the initial one inside bind()): it
    // must end there as a reported soft assertion, the bound key showing an empty text.
    CapturingDiagnosticsSink sink;
    Model model;
    model.value = u"abc"_s;
    GenericItem bound;
    // The model already holds the string "abc", so the refusal comes while bind() reads the
    // initial value. The binding must still be made, as the next step needs it to deliver 7.
    EXPECT_NO_THROW(bound.bind(u"title"_s, &model, u"value"_s,
                               { { ValueTransformerBindingOption,
                                   QVariant::fromValue(ValueTransformerPtr(
                                       std::make_shared<NumbersOnlyTransformer>())) } }));
    EXPECT_EQ(bound.valueForKey(u"title"_s), QVariant(u""_s));

    EXPECT_NO_THROW(model.setValueForKey(u"value"_s, 7));
    EXPECT_EQ(bound.valueForKey(u"title"_s), QVariant(u"7"_s));
    // A double is refused after 7 was accepted. The earlier "7" must not stay on display, since it
    // no longer matches the model.
    EXPECT_NO_THROW(model.setValueForKey(u"value"_s, 2.5));
    EXPECT_EQ(bound.valueForKey(u"title"_s), QVariant(u""_s));

    // Written back, a refused value is not pushed and the model keeps its value.
    EXPECT_FALSE(bound.pushBindingValue(u"title"_s, 3));
    EXPECT_EQ(model.value, QVariant(2.5));
    // An accepted push after a refused one: "4" is turned back into the int 4, which the forward
    // direction accepts as well, so it adds no assertion.
    EXPECT_TRUE(bound.pushBindingValue(u"title"_s, u"4"_s));
    EXPECT_EQ(model.value, QVariant(4));
    bound.unbind(u"title"_s);

    QStringList asserted;
    for (const auto &event : sink.events()) {
        if (event.name == u"DebugAssert")
            asserted.append(event.properties.value(u"AssertMessage"_s).toString());
    }
    // One for each refusal: "abc" during bind(), 2.5 on the change, and 3 pushed back although it
    // is no string. The accepted values 7 and "4" add none.
    ASSERT_EQ(asserted.size(), 3);
    for (const QString &line : asserted)
        EXPECT_TRUE(line.contains(u"FAILED ASSERTION: Cannot transform value ("_s))
            << line.toStdString();
}

TEST(Bindings, UnknownTransformerNameRaises)
{
    Item model;
    GenericItem bound;
    EXPECT_THROW(bound.bind(u"title"_s, &model, u"name"_s,
                            { { ValueTransformerNameBindingOption, u"NoSuchTransformer"_s } }),
                 InternalInconsistency);
    // A bind() that raises must leave nothing registered on the model, as the caller has no
    // binding to end.
    EXPECT_FALSE(model.isObservingKey(u"name"_s));
}

// --- transformers ------------------------------------------------------------------------------

struct TransformerCase
{
    const char *name;
    QString transformerName;
    QVariant input;
    QVariant expected;
};

void PrintTo(const TransformerCase &c, std::ostream *os)
{
    *os << c.name;
}

class BuiltInTransformers : public ::testing::TestWithParam<TransformerCase>
{
};

TEST_P(BuiltInTransformers, Transform)
{
    const ValueTransformerPtr transformer
        = ValueTransformer::valueTransformerForName(GetParam().transformerName);
    // Stops the test here, because the next line would dereference a null pointer if the name were
    // not registered.
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->transformedValue(GetParam().input), GetParam().expected);
}

// Nil counts as false, so negating it gives true, and any nonzero number counts as true, so 2
// gives false. 0 is a value and therefore not nil, while a variant that holds a null object
// pointer is nil even though the variant itself is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltInTransformers,
    ::testing::Values(
        TransformerCase { "NegateTrue", NegateBooleanTransformerName, true, false },
        TransformerCase { "NegateNil", NegateBooleanTransformerName, QVariant(), true },
        TransformerCase { "NegateNumber", NegateBooleanTransformerName, 2, false },
        TransformerCase { "IsNilOfNullMarker", IsNilTransformerName, nullValue(), true },
        TransformerCase { "IsNilOfValue", IsNilTransformerName, 0, false },
        TransformerCase { "IsNotNilOfNil", IsNotNilTransformerName, QVariant(), false },
        TransformerCase { "IsNotNilOfObjectlessPointer", IsNotNilTransformerName,
                          QVariant::fromValue(static_cast<Object *>(nullptr)), false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ValueTransformerRegistry, RegistersReplacesAndRemovesByName)
{
    // The registry is reached through static functions and shared by the whole test program, so
    // the name belongs to this test alone and is removed again at the end.
    const QString name = u"TestUpperCaseTransformerName"_s;
    EXPECT_FALSE(ValueTransformer::valueTransformerForName(name));
    auto first = std::make_shared<UpperCaseTransformer>();
    auto second = std::make_shared<UpperCaseTransformer>();
    ValueTransformer::setValueTransformer(first, name);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(name), first);
    // Registering under a name already taken replaces the earlier transformer. Both are of the
    // same class, so the check has to compare pointers.
    ValueTransformer::setValueTransformer(second, name);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(name), second);
    EXPECT_TRUE(ValueTransformer::valueTransformerNames().contains(name));
    // Registering a null pointer is how a name is removed.
    ValueTransformer::setValueTransformer(nullptr, name);
    EXPECT_FALSE(ValueTransformer::valueTransformerForName(name));
}

TEST(ValueTransformerRegistry, DefaultTransformerIsIdentityBothWays)
{
    ValueTransformer identity;
    EXPECT_EQ(identity.transformedValue(3), 3);
    EXPECT_EQ(identity.reverseTransformedValue(u"x"_s), u"x"_s);
    // Reversal is allowed by default. The upper-casing transformer above overrides only the two
    // conversions and relies on this answer when a value is pushed back.
    EXPECT_TRUE(identity.allowsReverseTransformation());
}

} // namespace
