/*
 * Checks what a host sees of the built plug-in in both formats: the scanner's description, the
 * parameters and channels of a loaded instance, the VST3 factory's class entries and program list,
 * and the fields and dispatcher answers of the VST2 effect. FormatTest runs once per entry of
 * allFormats, and its expectations branch on GetParam where the two client wrappers differ.
 * Vst3Module opens the binary and enters the module in SetUp, then releases the factory and exits
 * the module in TearDown, so each of its tests starts with a live factory. The Vst2Entry tests
 * call VSTPluginMain directly with small host callbacks.
 */
#include <HostedPlugin.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vsttypes.h>

// Silences deprecation and #warning diagnostics from the VST2 header up to the matching end macro
// at the bottom of the file; the include must stay inside this pair.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations", "-Wcpp")
#include <pluginterfaces/vst2.x/aeffectx.h>

using namespace hosted;

namespace
{
    // Parameter names in host order; entry i here must match parameters[i] of the loaded instance,
    // and the loop below walks exactly these five.
    const juce::StringArray parameterNames { "Enable", "Level", "Turbo", "Safe", "Monitor" };
    // Default normalised values in the same order: only Enable starts at 1.
    const float parameterDefaults[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    class FormatTest : public testing::TestWithParam<Format>
    {
    };

    // Gives each instance of the suite its name from nameOf, so results show the format rather
    // than an index.
    std::string formatName (const testing::TestParamInfo<Format>& info) { return nameOf (info.param); }
}

TEST_P (FormatTest, HostSeesNameVendorVersionAndChannels)
{
    // Exactly one description is expected, so an empty scan or an extra class fails here, before
    // the dereference below.
    const auto descriptions = describe (GetParam());
    ASSERT_EQ (descriptions.size(), 1);
    const auto& description = *descriptions[0];

    EXPECT_EQ (description.name, "Kelvra");
    EXPECT_EQ (description.manufacturerName, "BRENN-AUDIO");
    // The VST2 host reads the version number 0x20606 and shows it with four fields.
    EXPECT_EQ (description.version, GetParam() == Format::vst3 ? "2.6.6" : "2.6.6.0");
    // The plug-in registers as an effect with one stereo input and one stereo output.
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    // Only the VST2 description carries a numeric unique ID; the VST3 one carries a category
    // string instead.
    if (GetParam() == Format::vst2)
    {
        EXPECT_EQ (description.uniqueId, 0x56757A6F);
    }
    else
    {
        EXPECT_EQ (description.category, "Fx");
    }
}

TEST_P (FormatTest, ExposesTheFiveParametersWithDefaults)
{
    // The null assertion ends the test when loading failed, so nothing below dereferences a null
    // instance.
    const auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    // The VST3 client adds a bypass parameter of its own after the plug-in's five.
    const auto expectedCount = GetParam() == Format::vst3 ? 6 : 5;
    ASSERT_EQ (parameters.size(), expectedCount);

    // Runs only over the plug-in's five names; the VST3 bypass parameter at index 5 is checked on
    // its own below.
    for (int index = 0; index < parameterNames.size(); ++index)
    {
        EXPECT_EQ (parameters[index]->getName (100), parameterNames[index]);
        // VST2 has no notion of a default value; VST3 reports the plug-in's.
        if (GetParam() == Format::vst3)
        {
            EXPECT_FLOAT_EQ (parameters[index]->getDefaultValue(), parameterDefaults[index]) << parameterNames[index];
        }

        // A fresh instance holds its defaults in both formats, so the current value is compared
        // even where getDefaultValue is not.
        EXPECT_FLOAT_EQ (parameters[index]->getValue(), parameterDefaults[index]) << parameterNames[index];
    }

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (parameters[5]->getName (100), "Bypass");
    }

    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    // One program: VST2 reports it; the framework's VST3 host counts programs only through
    // a program-change parameter, which a plug-in with one program does not have.
    EXPECT_EQ (plugin->getNumPrograms(), GetParam() == Format::vst3 ? 0 : 1);
}

// Runs every FormatTest once per entry of allFormats.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin, FormatTest, testing::ValuesIn (allFormats), formatName);

//==============================================================================
namespace
{
    using namespace Steinberg;

    // Looks up an exported function by name and casts it to the given function type; a missing
    // export gives null, which each caller asserts against.
    template <typename Function>
    Function* symbol (juce::DynamicLibrary& library, const char* name)
    {
        return reinterpret_cast<Function*> (library.getFunction (name));
    }

    // The VST2-compatible class ID: "VS", the class letter, the plug-in code, the name in lower
    // case. Windows stores it in the GUID layout: the first four bytes, the next two and the two
    // after them each in reverse order.
    std::string expectedClassId (char classLetter)
    {
        // Thirteen characters padded with zero bytes to the 16 bytes of a TUID; the letter 'T'
        // gives the audio component's ID and 'E' the controller's, as the factory test expects.
        std::string id { 'V', 'S', classLetter, 'V', 'u', 'z', 'o', 'k', 'e', 'l', 'v', 'r', 'a' };
        id.resize (16, '\0');

       #if JUCE_WINDOWS
        // Bytes 0 to 3, 4 to 5 and 6 to 7 are each reversed; bytes 8 to 15 stay in their order.
        std::reverse (id.begin(), id.begin() + 4);
        std::reverse (id.begin() + 4, id.begin() + 6);
        std::reverse (id.begin() + 6, id.begin() + 8);
       #endif

        return id;
    }

    // The built VST3 module, opened and entered the way a host does, for the test's lifetime.
    class Vst3Module : public testing::Test
    {
    protected:
        // Order matters: the factory is fetched only after the module is entered, and entered is
        // set before the next assertion can return early, so TearDown still exits the module.
        void SetUp() override
        {
            ASSERT_TRUE (library.open (KELVRA_VST3_BINARY));
            auto* getFactory = symbol<IPluginFactory*()> (library, "GetPluginFactory");
            ASSERT_NE (getFactory, nullptr);
            ASSERT_TRUE (enterVst3Module (library));
            entered = true;

            factory = getFactory();
            ASSERT_NE (factory, nullptr);
        }

        // Also runs after a failed SetUp; the null check and the flag make it undo only the steps
        // that succeeded, releasing the factory before leaving the module.
        void TearDown() override
        {
            if (factory != nullptr)
                factory->release();

            if (entered)
            {
                EXPECT_TRUE (exitVst3Module (library));
            }
        }

        juce::DynamicLibrary library;
        bool entered = false;
        IPluginFactory* factory = nullptr;
    };

    // Reads a null-terminated UTF-16 String128 through juce::String into a std::string, for
    // comparing with literals.
    std::string fromString128 (const Vst::String128 text)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))).toStdString();
    }
}

TEST_F (Vst3Module, FactoryDescribesTheAudioModuleAndItsController)
{
    PFactoryInfo factoryInfo;
    // Factory-level info: vendor, contact strings, and the Unicode flag saying class strings are
    // UTF-16.
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "BRENN-AUDIO");
    EXPECT_STREQ (factoryInfo.url, "https://www.brenn-audio.example/");
    EXPECT_STREQ (factoryInfo.email, "support@brenn-audio.example");
    EXPECT_EQ (factoryInfo.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    // getClassInfo2 belongs to IPluginFactory2; this query adds a reference, which is released
    // after the loop.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    struct ExpectedClass
    {
        const char* category;
        char classLetter;
    };

    // The classes are expected in this order: index 0 is the audio component, index 1 its edit
    // controller.
    const ExpectedClass expectedClasses[] = { { kVstAudioEffectClass, 'T' }, { kVstComponentControllerClass, 'E' } };
    ASSERT_EQ (factory2->countClasses(), 2);

    for (int index = 0; index < 2; ++index)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);
        SCOPED_TRACE (info.category);

        EXPECT_STREQ (info.category, expectedClasses[index].category);
        EXPECT_STREQ (info.name, "Kelvra");
        EXPECT_STREQ (info.vendor, "BRENN-AUDIO");
        EXPECT_STREQ (info.version, "2.6.6");
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        // The 16 cid bytes are compared as raw bytes with expectedClassId, which already applies
        // the Windows byte order.
        EXPECT_EQ (std::string (info.cid, info.cid + 16), expectedClassId (expectedClasses[index].classLetter));
    }

    factory2->release();

    // Any other class ID yields no instance.
    TUID unknown = { 'V', 'S', 'T', 'V', 'u', 'z', 'o', 'x' };
    void* instance = nullptr;
    // An ID the factory doesn't own must fail creation and leave the out pointer null.
    EXPECT_NE (factory->createInstance (unknown, Vst::IComponent::iid, &instance), kResultOk);
    EXPECT_EQ (instance, nullptr);
}

// The client publishes the program as a list of one, which validators and hosts show by name.
TEST_F (Vst3Module, ProgramListNamesItsOneProgram)
{
    // Builds the component's class ID as the factory test expects it and copies its 16 bytes into
    // a TUID.
    const auto componentId = expectedClassId ('T');
    TUID cid;
    std::copy (componentId.begin(), componentId.end(), cid);

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_NE (component, nullptr);

    Vst::IUnitInfo* units = nullptr;
    // The program list comes from the component itself through IUnitInfo; the query fails if the
    // component doesn't offer it.
    ASSERT_EQ (component->queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)), kResultOk);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list;
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name = {};
    // Program 0 is asked for by the list's own ID, not by the list's index.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (fromString128 (name), "Default");

    // Each successful query and createInstance added one reference, so both are released here.
    units->release();
    component->release();
}

//==============================================================================
namespace
{
    // Host callback answering only audioMasterVersion, with 2400, and 0 to every other opcode.
    VstIntPtr hostAnsweringVersion (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    // Host callback answering 0 to everything, the version query included.
    VstIntPtr hostAnsweringNothing (AEffect*, int, int, VstIntPtr, void*, float)
    {
        return 0;
    }

    using PluginMain = AEffect* (audioMasterCallback);

    // Dispatches a string opcode into a zeroed 256-byte buffer and returns it up to the first
    // null, so the result is empty if the plug-in writes nothing.
    std::string dispatchString (AEffect* effect, int opcode)
    {
        char text[256] = {};
        effect->dispatcher (effect, opcode, 0, 0, text, 0.0f);
        return text;
    }
}

TEST (Vst2Entry, ReportsIdVersionFlagsStringsAndProgram)
{
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (pathOf (Format::vst2)));
    auto* pluginMain = symbol<PluginMain> (library, "VSTPluginMain");
    ASSERT_NE (pluginMain, nullptr);

    // Creating the effect queries the host callback, which answers 2400 to the version opcode.
    auto* effect = pluginMain (hostAnsweringVersion);
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->uniqueID, 0x56757A6F);
    EXPECT_EQ (effect->version, 0x20606);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, 5);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->initialDelay, 0);
    // The raw number and, on the next line, its exact flag set are both pinned, so any added or
    // dropped flag fails both checks.
    EXPECT_EQ (effect->flags, 0x1231);
    EXPECT_EQ (effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);

    // effOpen here and effClose at the end bracket the queries as a host does.
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ (effect->dispatcher (effect, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategEffect);
    EXPECT_EQ (effect->dispatcher (effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), 0x20606);
    // The VST version the plug-in reports is 2400, the same value the host callback gave it.
    EXPECT_EQ (effect->dispatcher (effect, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ (dispatchString (effect, effGetEffectName), "Kelvra");
    EXPECT_EQ (dispatchString (effect, effGetProductString), "Kelvra");
    EXPECT_EQ (dispatchString (effect, effGetVendorString), "BRENN-AUDIO");

    // The one program is named, so that hosts show no blank preset.
    char indexed[256] = {};
    // Returns 1 when index 0 names a program; the name lands in indexed.
    EXPECT_EQ (effect->dispatcher (effect, effGetProgramNameIndexed, 0, 0, indexed, 0.0f), 1);
    EXPECT_STREQ (indexed, "Default");
    EXPECT_EQ (dispatchString (effect, effGetProgramName), "Default");
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST (Vst2Entry, GivesNoEffectToAHostWithoutVersion)
{
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (pathOf (Format::vst2)));
    auto* pluginMain = symbol<PluginMain> (library, "VSTPluginMain");
    ASSERT_NE (pluginMain, nullptr);

    // With no answer to the version query, VSTPluginMain returns null rather than an effect.
    EXPECT_EQ (pluginMain (hostAnsweringNothing), nullptr);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
